#pragma once
// Coordinate arrays of landmark data: Tixy (integer 2-D points), Txy (2-D
// points), Txyz (3-D points), and the owning lists of curves.
//
// Points are 1-based and every checked accessor raises EzelException naming
// the class and accessor. The points of an array lie contiguously as value
// records (x, y[, z]), so the superimposition and the spline can walk
// data()[0 .. n-1] without per-element checks once the sizes are known.
//
// Reading and writing the arrays as landmark or matrix files belongs to the
// file layer; the arrays only expose what a reader or writer needs (n, point
// access, the ID, data()).

#include "model/owned_list.h"
#include "model/report_lines.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

struct Ticoords {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Ticoords&) const = default;
};

struct Tcoords {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Tcoords&) const = default;
};

struct Tcoords3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool operator==(const Tcoords3&) const = default;
};

// A set of landmark numbers 0..255.
using TSetOfByte = std::bitset<256>;

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Not-a-number and values outside the 32-bit range have no integer and raise
// EPlatformError "Invalid floating point operation".
std::int32_t RoundHalfEven(double x);

class Tixy {
public:
    explicit Tixy(int n);
    Tixy(const Tixy&) = delete;
    Tixy& operator=(const Tixy&) = delete;

    int n() const { return static_cast<int>(p_.size()); }

    Ticoords GetXY(int i) const;
    void PutXY(int i, Ticoords p);
    // Coordinate j (1 = x, 2 = y) of point i.
    std::int32_t Getij(int i, int j) const;
    void Putij(int i, int j, std::int32_t value);
    void Getixy(int i, std::int32_t& x, std::int32_t& y) const;
    void Putixy(int i, std::int32_t x, std::int32_t y);

    // Unchecked storage: point i at data()[i - 1].
    Ticoords* data() { return p_.data(); }
    const Ticoords* data() const { return p_.data(); }

    // n grows by num; the new points are (0, 0). A negative num shrinks the
    // array, but never below zero points.
    void IncreaseSize(int num);
    // Removes point i (the later points move down), unless it is the only one.
    void DeletePoint(int i);

    // "%3d %*d %*d" per point.
    void print(const AddProc& add, int width) const;
    // Another always receives a new array; what it held before is freed.
    void CopyTo(std::unique_ptr<Tixy>& another) const;

private:
    std::vector<Ticoords> p_;
};

class Txy {
public:
    explicit Txy(int n);
    Txy(const Txy&) = delete;
    Txy& operator=(const Txy&) = delete;

    int n() const { return static_cast<int>(p_.size()); }
    const std::string& ID() const { return id_; }
    void setID(std::string id) { id_ = std::move(id); }

    Tcoords GetXY(int i) const;
    void PutXY(int i, Tcoords p);
    // Coordinate j (1 = x, 2 = y) of point i.
    double Getij(int i, int j) const;
    void Putij(int i, int j, double value);

    // Unchecked storage: point i at data()[i - 1].
    Tcoords* data() { return p_.data(); }
    const Tcoords* data() const { return p_.data(); }

    // "---" followed by the ID, then printPoints.
    void print(const AddProc& add, int width, int decimal) const;
    // "%3d %*.*f %*.*f" per point.
    void printPoints(const AddProc& add, int width, int decimal) const;
    // The points only (the ID is not copied). An existing destination keeps
    // any further points; one with fewer points is refused before anything
    // is written.
    void CopyTo(std::unique_ptr<Txy>& other) const;
    // Integer copy, every coordinate rounded half to even.
    void CopyToInt(std::unique_ptr<Tixy>& other) const;
    void MultBy(double s);
    // Centres each coordinate on its mean and scales to unit root sum of
    // squares; csize receives that root. Coinciding points are only centred
    // (csize 0), as for specimens.
    void Normalize(double& csize);

private:
    std::vector<Tcoords> p_;
    std::string id_;
};

class Txyz {
public:
    explicit Txyz(int n);
    Txyz(const Txyz&) = delete;
    Txyz& operator=(const Txyz&) = delete;

    int n() const { return static_cast<int>(p_.size()); }

    Tcoords3 GetXYZ(int i) const;
    void PutXYZ(int i, Tcoords3 p);
    // Coordinate j (1 = x, 2 = y, 3 = z) of point i.
    double Getij(int i, int j) const;
    void Putij(int i, int j, double value);

    Tcoords3* data() { return p_.data(); }
    const Tcoords3* data() const { return p_.data(); }

    // "%3d %*.*f %*.*f %*.*f" per point, no heading line.
    void print(const AddProc& add, int width, int decimal) const;
    // As Txy::CopyTo.
    void CopyTo(std::unique_ptr<Txyz>& other) const;
    // As Txy::Normalize, without returning the size.
    void Normalize();

private:
    std::vector<Tcoords3> p_;
};

class TixyList : public TOwnedList<Tixy> {
public:
    TixyList() : TOwnedList("TixyList") {}
    // other is created when missing and emptied, then receives copies in order.
    void CopyTo(std::unique_ptr<TixyList>& other) const;
};

class TxyList : public TOwnedList<Txy> {
public:
    TxyList() : TOwnedList("TxyList") {}
    // other is created when missing and emptied, then receives copies in order
    // (points and ID).
    void CopyTo(std::unique_ptr<TxyList>& other) const;
    // other is created when missing but NOT emptied: the rounded copies are
    // appended to what it holds.
    void CopyToInt(std::unique_ptr<TixyList>& other) const;
};

} // namespace korvane
