#include "platform/recordvalues.h"

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace kiosk {

namespace {

const Value kNull;

} // namespace

struct TRecordValues::Block {
    std::size_t count;
};

namespace {

// The values start after the block's count, at the alignment of a Value.
constexpr std::size_t kValuesOffset = (sizeof(std::size_t) + alignof(Value) - 1) / alignof(Value) * alignof(Value);
static_assert(alignof(Value) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
// Moving values into a fresh block cannot fail half-way.
static_assert(std::is_nothrow_move_constructible_v<Value>);

Value* ValuesOf(void* block) noexcept
{
    return std::launder(reinterpret_cast<Value*>(static_cast<char*>(block) + kValuesOffset));
}

} // namespace

// Moves the first `count` of `values` into a new block; no block for no values.
TRecordValues::Block* TRecordValues::Allocate(std::vector<Value>&& values, std::size_t count)
{
    if (count == 0) return nullptr;
    void* raw = ::operator new(kValuesOffset + count * sizeof(Value));
    std::uninitialized_move_n(values.begin(), count, ValuesOf(raw));
    return ::new (raw) Block{count};
}

void TRecordValues::Free(Block* block) noexcept
{
    if (!block) return;
    std::destroy_n(ValuesOf(block), block->count);
    ::operator delete(block);
}

TRecordValues TRecordValues::Compact(std::vector<Value>& values, std::size_t used)
{
    std::size_t count = std::min(used, values.size());
    while (count > 0 && values[count - 1].IsNull()) --count;
    TRecordValues result;
    result.block_ = Allocate(std::move(values), count);
    return result;
}

TRecordValues TRecordValues::Whole(std::vector<Value>&& values)
{
    TRecordValues result;
    result.block_ = Allocate(std::move(values), values.size());
    return result;
}

TRecordValues::TRecordValues(const TRecordValues& other)
{
    if (!other.block_) return;
    const std::size_t count = other.block_->count;
    void* raw = ::operator new(kValuesOffset + count * sizeof(Value));
    try {
        std::uninitialized_copy_n(other.Data(), count, ValuesOf(raw));
    } catch (...) {
        ::operator delete(raw);
        throw;
    }
    block_ = ::new (raw) Block{count};
}

TRecordValues& TRecordValues::operator=(const TRecordValues& other)
{
    if (this != &other) *this = TRecordValues(other);
    return *this;
}

TRecordValues& TRecordValues::operator=(TRecordValues&& other) noexcept
{
    if (this != &other) {
        Free(block_);
        block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
}

TRecordValues::~TRecordValues() { Free(block_); }

std::size_t TRecordValues::size() const noexcept { return block_ ? block_->count : 0; }

const Value* TRecordValues::Data() const noexcept { return block_ ? ValuesOf(block_) : nullptr; }

const Value& TRecordValues::operator[](std::size_t f) const noexcept { return f < size() ? Data()[f] : kNull; }

std::vector<Value> TRecordValues::Padded(std::size_t count) const
{
    std::vector<Value> values(Data(), Data() + size());
    if (values.size() < count) values.resize(count);
    return values;
}

} // namespace kiosk
