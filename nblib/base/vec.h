// Float vectors of two, three and four components. Plain values; row vectors.
#pragma once

// Declared ahead so TVec2 and TVec3 can name the larger types in their narrowing constructors,
// which are defined below once all three are complete.
struct TVec3;
struct TVec4;

struct TVec2 {
    float x, y;

    TVec2() : x(0), y(0) {}
    TVec2(float x_, float y_) : x(x_), y(y_) {}
    // Drops z; explicit, so a TVec3 never becomes a TVec2 without a cast.
    explicit TVec2(TVec3 const& v);

    TVec2& operator+=(TVec2 const& v) { x += v.x; y += v.y; return *this; }
    TVec2& operator*=(float s) { x *= s; y *= s; return *this; }
    TVec2 operator-() const { return TVec2(-x, -y); }

    float Length() const;
    // Scales to length 1 and returns the vector; a zero vector stays as it is.
    TVec2& Normalize();
};

struct TVec3 {
    float x, y, z;

    TVec3() : x(0), y(0), z(0) {}
    TVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    TVec3(TVec2 const& v, float z_) : x(v.x), y(v.y), z(z_) {}
    explicit TVec3(TVec4 const& v);

    TVec3& operator+=(TVec3 const& v) { x += v.x; y += v.y; z += v.z; return *this; }
    TVec3 operator-() const { return TVec3(-x, -y, -z); }

    float Length() const;
};

// Holds four components with no arithmetic of its own; it becomes a TVec3 only through the
// explicit constructor, which drops w.
struct TVec4 {
    float x, y, z, w;

    TVec4() : x(0), y(0), z(0), w(0) {}
    TVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    TVec4(TVec3 const& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
};

inline TVec2::TVec2(TVec3 const& v) : x(v.x), y(v.y) {}
inline TVec3::TVec3(TVec4 const& v) : x(v.x), y(v.y), z(v.z) {}

inline TVec2 operator+(TVec2 const& a, TVec2 const& b) { return TVec2(a.x + b.x, a.y + b.y); }
inline TVec2 operator-(TVec2 const& a, TVec2 const& b) { return TVec2(a.x - b.x, a.y - b.y); }
// Only the vector-first order v * s is defined here.
inline TVec2 operator*(TVec2 const& v, float s) { return TVec2(v.x * s, v.y * s); }
// Exact comparison: a NaN component is never equal.
inline bool operator==(TVec2 const& a, TVec2 const& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(TVec2 const& a, TVec2 const& b) { return !(a == b); }

inline TVec3 operator+(TVec3 const& a, TVec3 const& b) { return TVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline TVec3 operator-(TVec3 const& a, TVec3 const& b) { return TVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline TVec3 operator*(TVec3 const& v, float s) { return TVec3(v.x * s, v.y * s, v.z * s); }
// Exact componentwise comparison, like the TVec2 one.
inline bool operator==(TVec3 const& a, TVec3 const& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Sum of componentwise products: (1, 2, 3) with (4, 5, 6) gives 4 + 10 + 18 = 32; TVec3::Length
// applies it to the vector itself.
inline float DotProduct(TVec3 const& a, TVec3 const& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
