#pragma once

#include "zelvorin_common_export.h"

namespace Zelvorin::Common {

// Attitude quaternion (w, x, y, z). operator* is the Hamilton product with its operands
// exchanged: (a * b) is b a in Hamilton's notation.
class ZELVORIN_COMMON_EXPORT Quaternion
{
public:
    Quaternion(double w = 1, double x = 0, double y = 0, double z = 0);

    // 0 to 3 give w, x, y, z; any other index gives w.
    double operator[](int i) const;
    double& operator[](int i);

    Quaternion operator*(const Quaternion& q) const;
    Quaternion operator*(const double& s) const;
    Quaternion operator/(const double& s) const;
    Quaternion operator*=(const Quaternion& q);
    Quaternion& operator*=(const double& s);
    Quaternion& operator/=(const double& s);

    Quaternion conjugate() const;
    static Quaternion fromEuler(const double& roll, const double& pitch, const double& yaw);
    double magnitude() const;
    // A zero quaternion has no direction and is left as it is.
    Quaternion& normalize();
    // A vector travels as a quaternion with w = 0.
    Quaternion rotate(const Quaternion& v) const;
    Quaternion rotateInverse(const Quaternion& v) const;

private:
    double m_w;
    double m_x;
    double m_y;
    double m_z;
};

} // namespace Zelvorin::Common
