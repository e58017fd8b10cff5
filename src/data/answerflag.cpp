#include "data/answerflag.h"

namespace kiosk {

void AddAnswerFlagParams(TDataSet& ds, TFieldType flagType)
{
    ds.Params().CreateParam(flagType, "flag", ptOutput);
    ds.Params().CreateParam(ftString, "msg", ptOutput).SetSize(1000);
}

TAnswerFlag AnswerFlagOf(const TDataSet& ds)
{
    const TParams& params = ds.Params();
    return {params.ParamByName("flag").AsInteger() == 1, params.ParamByName("msg").AsString()};
}

} // namespace kiosk
