#pragma once
// An ordered list that owns its items (curves, outlines, specimens).
//
// Items are held through unique_ptr so that a reference to an item stays
// valid while others are added. Item(i) counts from 1 like every container of
// the program and raises EzelException outside 1..Count(). Iterating gives
// the owning pointers in order: `for (const auto& s : data) s->Centroids();`.

#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <memory>
#include <string>
#include <vector>

namespace korvane {

template <class T>
class TOwnedList {
public:
    TOwnedList(const TOwnedList&) = delete;
    TOwnedList& operator=(const TOwnedList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }

    T& Item(int i) { return *items_[index(i)]; }
    const T& Item(int i) const { return *items_[index(i)]; }
    T& Last() { return Item(Count()); }
    const T& Last() const { return Item(Count()); }

    // Takes ownership and returns the item, now the last one.
    T& Add(std::unique_ptr<T> item)
    {
        if (!item)
            throw EzelException(std::string(name_) + ".Add: no item");
        items_.push_back(std::move(item));
        return *items_.back();
    }
    // Frees item i; the later items move down by one.
    void Delete(int i) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index(i))); }
    void Clear() { items_.clear(); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.cbegin(); }
    auto end() const { return items_.cend(); }

protected:
    explicit TOwnedList(const char* name) : name_(name) {}
    ~TOwnedList() = default;

private:
    std::size_t index(int i) const
    {
        if (i < 1 || i > Count())
            throw EzelException(std::string("subscript out of bounds in\n") + name_ + ".Items: " + Format("%d", i));
        return static_cast<std::size_t>(i - 1);
    }

    const char* name_;
    std::vector<std::unique_ptr<T>> items_;
};

} // namespace korvane
