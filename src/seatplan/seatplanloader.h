#pragma once
// The seat plans' queries: datasets on the data module's connection (the road of every request
// to the server), the plan of a vehicle brand model (base/findVehicleseatplandetail), and small
// readers of the rows of an answer.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/tjsonclientdataset.h"
#include "seatplan/seattypes.h"

namespace kiosk {

// A query dataset on `connection`, or when null on the data module's jcon. The process-wide
// loaders (the plans, the picture caches) use the data module's; without a data module their
// queries fail with the dataset's own text.
std::unique_ptr<TjsonClientDataSet> NewSeatPlanQuery(const std::string& name, const std::string& address,
                                                     const std::string& dataList,
                                                     TjsonConnection* connection = nullptr);

// The active record's value of a column; a column the answer does not carry reads as null.
std::string FieldText(const TDataSet& ds, std::string_view name);
std::int64_t FieldInt(const TDataSet& ds, std::string_view name);
bool FieldBool(const TDataSet& ds, std::string_view name);

// The plan's cells. Rows whose row, column or seat number does not fit the plan's types are
// left out.
std::vector<TSeatPlanDetailRow> QueryVehicleseatplandetail(std::int64_t brandModelid);

} // namespace kiosk
