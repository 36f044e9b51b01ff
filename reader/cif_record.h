#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace tarnwick {

// One [FILES] entry: in a project a component file and, in Value, its pair's second token; in a component, a source.
struct tFiles {
    std::string FileName;
    std::string Value;

    bool operator==(const tFiles&) const = default;
};

// One [PARTS] entry: a contained component's reference name and, once linked, its table position or kNoComponent.
inline constexpr int32_t kNoComponent = -1;
struct tParts {
    std::string RefName;
    int32_t Index = 0;

    bool operator==(const tParts&) const = default;
};

// One file as read; values keep their double quotes, except LocalRoot, which is cleaned and ends in a backslash.
struct tCIFfile {
    bool IsProject = false;
    std::string FileName;
    std::string Name;
    std::string Category;
    std::string LocalRoot;
    std::string RefName;
    std::vector<tFiles> Files;
    std::vector<tParts> Parts;

    bool operator==(const tCIFfile&) const = default;
};

// The component table: one entry per [FILES] entry of the project last opened, in order. A file listed many times (even
// itself, thousands of times) is read once and its entries share one record, costing a position, not a copy. Sharing
// entries are the same file from the same path and so hold the same values; a record's address tells which share it.
class tCIFFiles {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = tCIFfile;
        using difference_type = std::ptrdiff_t;
        using pointer = const tCIFfile*;
        using reference = const tCIFfile&;

        const_iterator() = default;
        const_iterator(const tCIFFiles* table, size_t entry) : table_(table), entry_(entry) {}
        reference operator*() const { return (*table_)[entry_]; }
        pointer operator->() const { return &(*table_)[entry_]; }
        const_iterator& operator++()
        {
            ++entry_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++entry_;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const tCIFFiles* table_ = nullptr;
        size_t entry_ = 0;
    };
    using iterator = const_iterator;
    using value_type = tCIFfile;
    using size_type = size_t;

    tCIFFiles() = default;
    // count entries, each with an empty record of its own.
    explicit tCIFFiles(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            emplace_back();
    }
    tCIFFiles(std::initializer_list<tCIFfile> records)
    {
        for (const tCIFfile& record : records)
            push_back(record);
    }

    size_t size() const { return recordOf_.size(); }
    bool empty() const { return recordOf_.empty(); }
    const tCIFfile& operator[](size_t entry) const { return records_[recordOf_[entry]]; }
    const tCIFfile& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Appends an entry with an empty record of its own and returns the record, to be filled.
    tCIFfile& emplace_back()
    {
        recordOf_.push_back(records_.size());
        return records_.emplace_back();
    }
    void push_back(tCIFfile record) { emplace_back() = std::move(record); }
    // Appends an entry that shares the record of the earlier entry.
    void push_back_shared(size_t entry) { recordOf_.push_back(recordOf_[entry]); }

    // The record of entry, to be written; every entry that shares it sees the write, as they stand for the same file.
    tCIFfile& Edit(size_t entry) { return records_[recordOf_[entry]]; }

    void clear()
    {
        recordOf_.clear();
        records_.clear();
    }
    void reserve(size_t entries) { recordOf_.reserve(entries); }
    void shrink_to_fit()
    {
        recordOf_.shrink_to_fit();
        records_.shrink_to_fit();
    }

private:
    // A deque, so that a record handed out stays where it is while others are appended.
    std::deque<tCIFfile> records_;
    std::vector<size_t> recordOf_;
};

} // namespace tarnwick
