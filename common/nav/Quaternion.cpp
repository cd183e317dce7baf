/*
 * Does quaternion arithmetic and uses it to turn vectors from one frame to another and back. The
 * exchanged operand order of the product runs through all of it, so products read left to right in
 * the order the turns are applied. The rotations assume length 1 and do not check it, which is
 * what normalize is for.
 */
#include "nav/Quaternion.h"

#include <cmath>

namespace Zelvorin::Common {

Quaternion::Quaternion(double w, double x, double y, double z)
    : m_w(w)
    , m_x(x)
    , m_y(y)
    , m_z(z)
{
}

double Quaternion::operator[](int i) const
{
    switch (i) {
    case 1:
        return m_x;
    case 2:
        return m_y;
    case 3:
        return m_z;
    default:
        return m_w;
    }
}

double& Quaternion::operator[](int i)
{
    switch (i) {
    case 1:
        return m_x;
    case 2:
        return m_y;
    case 3:
        return m_z;
    default:
        return m_w;
    }
}

// Chained attitudes follow from the exchanged order: (a * b).rotate(v) equals
// b.rotate(a.rotate(v)) for unit quaternions.
Quaternion Quaternion::operator*(const Quaternion& q) const
{
    // clang-format off
    return {m_w * q.m_w - m_x * q.m_x - m_y * q.m_y - m_z * q.m_z,
            m_w * q.m_x + m_x * q.m_w - m_y * q.m_z + m_z * q.m_y,
            m_w * q.m_y + m_x * q.m_z + m_y * q.m_w - m_z * q.m_x,
            m_w * q.m_z - m_x * q.m_y + m_y * q.m_x + m_z * q.m_w};
    // clang-format on
}

Quaternion Quaternion::operator*(const double& s) const
{
    return {m_w * s, m_x * s, m_y * s, m_z * s};
}

Quaternion Quaternion::operator/(const double& s) const
{
    return {m_w / s, m_x / s, m_y / s, m_z / s};
}

Quaternion Quaternion::operator*=(const Quaternion& q)
{
    *this = *this * q;
    return *this;
}

Quaternion& Quaternion::operator*=(const double& s)
{
    *this = *this * s;
    return *this;
}

Quaternion& Quaternion::operator/=(const double& s)
{
    *this = *this / s;
    return *this;
}

Quaternion Quaternion::conjugate() const
{
    return {m_w, -m_x, -m_y, -m_z};
}

// Takes radians and turns about x by roll, then y by pitch, then z by yaw, all about fixed axes.
Quaternion Quaternion::fromEuler(const double& roll, const double& pitch, const double& yaw)
{
    const double cr = std::cos(roll / 2);
    const double sr = std::sin(roll / 2);
    const double cp = std::cos(pitch / 2);
    const double sp = std::sin(pitch / 2);
    const double cy = std::cos(yaw / 2);
    const double sy = std::sin(yaw / 2);
    return {cr * cp * cy + sr * sp * sy, sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy,
            cr * cp * sy - sr * sp * cy};
}

double Quaternion::magnitude() const
{
    return std::sqrt(m_w * m_w + m_x * m_x + m_y * m_y + m_z * m_z);
}

Quaternion& Quaternion::normalize()
{
    const double length = magnitude();
    if (length != 0)
        *this /= length;
    return *this;
}

// This is q v q* in Hamilton's notation. A yaw of pi/2 takes (0, 1, 0, 0) to (0, 0, 1, 0), and a q
// of length 2 would stretch v fourfold.
Quaternion Quaternion::rotate(const Quaternion& v) const
{
    return (conjugate() * v) * *this;
}

Quaternion Quaternion::rotateInverse(const Quaternion& v) const
{
    return (*this * v) * conjugate();
}

} // namespace Zelvorin::Common
