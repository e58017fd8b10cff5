#pragma once
// The stored values of one dataset record, in one heap block: a count and the values. What an
// answer's rows cost is mostly this, so it is kept to a single pointer in the record; a record
// without values (an empty row object) has no block at all.
#include <cstddef>
#include <vector>

#include "platform/value.h"

namespace kiosk {

class TRecordValues {
public:
    TRecordValues() noexcept = default;
    // The values before `used` up to the last one that is not null, moved out of `values` (the
    // nulls after it are not kept; the values from `used` on are null).
    static TRecordValues Compact(std::vector<Value>& values, std::size_t used);
    // Every value, the nulls at the end included, so that a record's base values stay present
    // even when all of them are null.
    static TRecordValues Whole(std::vector<Value>&& values);

    TRecordValues(const TRecordValues& other);
    TRecordValues(TRecordValues&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    TRecordValues& operator=(const TRecordValues& other);
    TRecordValues& operator=(TRecordValues&& other) noexcept;
    ~TRecordValues();

    bool empty() const noexcept { return block_ == nullptr; }
    std::size_t size() const noexcept;
    // The value of field `f`; null past the stored values.
    const Value& operator[](std::size_t f) const noexcept;
    // The values, one for each of `count` fields (the stored ones and nulls after them).
    std::vector<Value> Padded(std::size_t count) const;

private:
    struct Block;
    static Block* Allocate(std::vector<Value>&& values, std::size_t count);
    static void Free(Block* block) noexcept;
    const Value* Data() const noexcept;

    Block* block_ = nullptr;
};

} // namespace kiosk
