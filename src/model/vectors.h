#pragma once
// Vectors of doubles (TVect) and of integers (TiVect), 1-based and checked.
//
// Element i is stored at position i-1. The size is fixed at creation. The
// classes are not copyable: CopyTo is the one copy, and it creates the
// destination when it is empty.

#include "model/report_lines.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class TiVect {
public:
    explicit TiVect(int n);
    TiVect(const TiVect&) = delete;
    TiVect& operator=(const TiVect&) = delete;

    int n() const { return static_cast<int>(v_.size()); }
    std::int32_t geti(int i) const;
    void Puti(int i, std::int32_t value);
    // Unchecked storage: element i at data()[i - 1].
    std::int32_t* data() { return v_.data(); }
    const std::int32_t* data() const { return v_.data(); }

    void CopyTo(std::unique_ptr<TiVect>& dest) const;
    // An empty line, then "%3d %*d" per element.
    void print(const AddProc& add, int width) const;

private:
    std::vector<std::int32_t> v_;
};

class TVect {
public:
    explicit TVect(int n);
    TVect(const TVect&) = delete;
    TVect& operator=(const TVect&) = delete;

    int n() const { return static_cast<int>(v_.size()); }
    double geti(int i) const;
    void Puti(int i, double value);
    double* data() { return v_.data(); }
    const double* data() const { return v_.data(); }

    const std::string& comment() const { return comment_; }
    void setComment(std::string comment) { comment_ = std::move(comment); }
    double Average() const { return average_; }
    void setAverage(double average) { average_ = average; }

    // Every element and the average become 0.
    void Zero();
    // Values only; comment and average are not copied.
    void CopyTo(std::unique_ptr<TVect>& dest) const;
    // Average is left as it was.
    void ScalarMult(double f);
    // Needs at least one element.
    void MinMax(double& min, double& max) const;
    // Average := mean of the elements (n >= 1).
    void GetAverage();
    // An empty line, then "%3d %*.*f" per element.
    void print(const AddProc& add, int width, int decimal) const;

private:
    std::vector<double> v_;
    std::string comment_;
    double average_ = 0.0;
};

} // namespace korvane
