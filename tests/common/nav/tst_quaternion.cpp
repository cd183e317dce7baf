/*
 * Checks the arithmetic, normalisation, Euler construction and vector rotation of Quaternion.
 * Components are ordered w, x, y, z, and angles are in radians. Two conventions matter throughout:
 * operator* takes its operands in the reverse of Hamilton's order, while rotate turns a vector
 * counter-clockwise about the positive axis. Integer cases are compared exactly; cases that go
 * through roots or trigonometry get a small tolerance.
 */
#include "nav/Quaternion.h"

#include <QTest>

#include <cmath>

using Zelvorin::Common::Quaternion;

Q_DECLARE_METATYPE(Quaternion)

namespace {

// Compares component by component, so q and -q count as different although they describe the same
// rotation. A change of overall sign in fromEuler would therefore fail.
bool near(const Quaternion& a, const Quaternion& b, double tolerance = 1e-12)
{
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(a[i] - b[i]) > tolerance)
            return false;
    }
    return true;
}

QByteArray describe(const Quaternion& q)
{
    return QByteArray::number(q[0]) + ", " + QByteArray::number(q[1]) + ", " + QByteArray::number(q[2]) + ", "
           + QByteArray::number(q[3]);
}

// The three imaginary units. They also serve as the x, y and z axis vectors in the rotation rows,
// where a vector is a quaternion with w = 0.
const Quaternion kI(0, 1, 0, 0);
const Quaternion kJ(0, 0, 1, 0);
const Quaternion kK(0, 0, 0, 1);

} // namespace

class TestQuaternion : public QObject
{
    Q_OBJECT

private slots:
    void subscript_data();
    void subscript();
    void product_data();
    void product();
    void compoundProductReturnsNewValue();
    void scalarArithmetic();
    void magnitudeAndNormalize_data();
    void magnitudeAndNormalize();
    void fromEuler_data();
    void fromEuler();
    void rotate_data();
    void rotate();
};

void TestQuaternion::subscript_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("expected");
    QTest::newRow("0 is w") << 0 << 2.0;
    QTest::newRow("1 is x") << 1 << 3.0;
    QTest::newRow("2 is y") << 2 << 5.0;
    QTest::newRow("3 is z") << 3 << 7.0;
    // Indexes outside 1 to 3 fall back to w, for reading and for writing, so no index is an error.
    QTest::newRow("7 is w") << 7 << 2.0;
    QTest::newRow("-1 is w") << -1 << 2.0;
}

void TestQuaternion::subscript()
{
    QFETCH(int, index);
    QFETCH(double, expected);
    const Quaternion q(2, 3, 5, 7);
    QCOMPARE(q[index], expected);
    Quaternion writable(2, 3, 5, 7);
    writable[index] = -1;
    QCOMPARE(writable[index], -1.0);
    // A default-constructed quaternion is the identity (1, 0, 0, 0), so w and the indexes that
    // fall back to it read 1.
    QCOMPARE(Quaternion()[index], index >= 1 && index <= 3 ? 0.0 : 1.0);
}

void TestQuaternion::product_data()
{
    QTest::addColumn<Quaternion>("left");
    QTest::addColumn<Quaternion>("right");
    QTest::addColumn<Quaternion>("expected");
    // The operands are taken in the reverse of Hamilton's order: i * j reads j i = -k.
    QTest::newRow("i * j") << kI << kJ << Quaternion(0, 0, 0, -1);
    QTest::newRow("j * i") << kJ << kI << kK;
    QTest::newRow("j * k") << kJ << kK << Quaternion(0, -1, 0, 0);
    QTest::newRow("i * i") << kI << kI << Quaternion(-1, 0, 0, 0);
    QTest::newRow("identity on the left") << Quaternion() << Quaternion(1, 2, 3, 4) << Quaternion(1, 2, 3, 4);
    QTest::newRow("identity on the right") << Quaternion(1, 2, 3, 4) << Quaternion() << Quaternion(1, 2, 3, 4);
    // Shows the reversed order in numbers. Hamilton's product of these operands is (-60, 12, 30,
    // 24); swapping them gives (-60, 20, 14, 32), whose x is 5*2 + 6*1 + 7*4 - 8*3 = 20.
    QTest::newRow("general") << Quaternion(1, 2, 3, 4) << Quaternion(5, 6, 7, 8) << Quaternion(-60, 20, 14, 32);
}

void TestQuaternion::product()
{
    QFETCH(Quaternion, left);
    QFETCH(Quaternion, right);
    QFETCH(Quaternion, expected);
    const Quaternion result = left * right;
    // Tolerance 0 works because sums and products of small integers are exact in a double.
    QVERIFY2(near(result, expected, 0), describe(result));
}

void TestQuaternion::compoundProductReturnsNewValue()
{
    Quaternion q(1, 2, 3, 4);
    // The old components must all be read before one is overwritten. With w already replaced by
    // -60, x would become 10 - 360 + 28 - 24 = -346 instead of 20.
    const Quaternion returned = (q *= Quaternion(5, 6, 7, 8));
    QVERIFY(near(q, Quaternion(-60, 20, 14, 32), 0));
    QVERIFY(near(returned, q, 0));
}

void TestQuaternion::scalarArithmetic()
{
    const Quaternion q(2, -4, 6, 8);
    QVERIFY(near(q * 0.5, Quaternion(1, -2, 3, 4), 0));
    QVERIFY(near(q / 2, Quaternion(1, -2, 3, 4), 0));

    Quaternion halved = q;
    Quaternion& divided = (halved /= 2);
    // Comparing addresses proves that the operator returns the object itself, so chained calls
    // keep changing halved and not a copy.
    QCOMPARE(&divided, &halved);
    QVERIFY(near(halved, Quaternion(1, -2, 3, 4), 0));

    Quaternion tripled = q;
    Quaternion& multiplied = (tripled *= 3);
    QCOMPARE(&multiplied, &tripled);
    QVERIFY(near(tripled, Quaternion(6, -12, 18, 24), 0));

    QVERIFY(near(q.conjugate(), Quaternion(2, 4, -6, -8), 0));
}

void TestQuaternion::magnitudeAndNormalize_data()
{
    QTest::addColumn<Quaternion>("q");
    QTest::addColumn<double>("magnitude");
    QTest::addColumn<Quaternion>("normalized");
    // clang-format off
    QTest::newRow("scaled identity") << Quaternion(2, 0, 0, 0) << 2.0 << Quaternion(1, 0, 0, 0);
    QTest::newRow("3-4-5") << Quaternion(0, 3, 0, 4) << 5.0 << Quaternion(0, 0.6, 0, 0.8);
    // The squares 1 + 4 + 9 + 16 add up to 30. This row's expected value also relies on operator/,
    // which scalarArithmetic checks separately.
    QTest::newRow("all four") << Quaternion(1, 2, 3, 4) << std::sqrt(30.0)
                              << Quaternion(1, 2, 3, 4) / std::sqrt(30.0);
    // No direction to keep: left as it is rather than filled with NaN.
    QTest::newRow("zero") << Quaternion(0, 0, 0, 0) << 0.0 << Quaternion(0, 0, 0, 0);
    // clang-format on
}

void TestQuaternion::magnitudeAndNormalize()
{
    QFETCH(Quaternion, q);
    QFETCH(double, magnitude);
    QFETCH(Quaternion, normalized);
    QCOMPARE(q.magnitude(), magnitude);
    Quaternion copy = q;
    Quaternion& returned = copy.normalize();
    // normalize changes the object in place and returns it; q stays as it was because the call is
    // made on a copy.
    QCOMPARE(&returned, &copy);
    QVERIFY2(near(copy, normalized), describe(copy));
}

void TestQuaternion::fromEuler_data()
{
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("yaw");
    QTest::addColumn<Quaternion>("expected");
    // A rotation by an angle uses the sine and cosine of half of it, so 90 degrees gives h for
    // both. Roll 180 halves to 90, which leaves w at 0 and x at 1.
    const double h = std::sqrt(0.5);
    QTest::newRow("zero") << 0.0 << 0.0 << 0.0 << Quaternion(1, 0, 0, 0);
    QTest::newRow("yaw 90") << 0.0 << 0.0 << M_PI / 2 << Quaternion(h, 0, 0, h);
    QTest::newRow("pitch 90") << 0.0 << M_PI / 2 << 0.0 << Quaternion(h, 0, h, 0);
    QTest::newRow("roll 180") << M_PI << 0.0 << 0.0 << Quaternion(0, 1, 0, 0);
    // Yaw, then pitch, then roll about the moving axes: 90 each gives (1, 0, 1, 0) / sqrt 2.
    QTest::newRow("90, 90, 90") << M_PI / 2 << M_PI / 2 << M_PI / 2 << Quaternion(h, 0, h, 0);
}

void TestQuaternion::fromEuler()
{
    QFETCH(double, roll);
    QFETCH(double, pitch);
    QFETCH(double, yaw);
    QFETCH(Quaternion, expected);
    const Quaternion q = Quaternion::fromEuler(roll, pitch, yaw);
    QVERIFY2(near(q, expected), describe(q));
    QVERIFY(std::fabs(q.magnitude() - 1) < 1e-12);
}

void TestQuaternion::rotate_data()
{
    QTest::addColumn<Quaternion>("attitude");
    QTest::addColumn<Quaternion>("vector");
    QTest::addColumn<Quaternion>("expected");
    const Quaternion yaw90 = Quaternion::fromEuler(0, 0, M_PI / 2);
    const Quaternion roll90 = Quaternion::fromEuler(M_PI / 2, 0, 0);
    const Quaternion pitch90 = Quaternion::fromEuler(0, M_PI / 2, 0);
    // In Hamilton's terms this is q v q*, which takes i to j. Written with this class's own
    // reversed operator*, the same expression would turn the other way and give -j.
    QTest::newRow("yaw 90 turns x to y") << yaw90 << kI << kJ;
    QTest::newRow("yaw 90 turns y to -x") << yaw90 << kJ << Quaternion(0, -1, 0, 0);
    QTest::newRow("yaw keeps z") << yaw90 << kK << kK;
    QTest::newRow("roll 90 turns y to z") << roll90 << kJ << kK;
    QTest::newRow("pitch 90 turns z to x") << pitch90 << kK << kI;
    QTest::newRow("identity") << Quaternion() << Quaternion(0, 1, 2, 3) << Quaternion(0, 1, 2, 3);
}

void TestQuaternion::rotate()
{
    QFETCH(Quaternion, attitude);
    QFETCH(Quaternion, vector);
    QFETCH(Quaternion, expected);
    const Quaternion turned = attitude.rotate(vector);
    // All four components are compared, so w must also stay 0 for the result to remain a plain
    // vector.
    QVERIFY2(near(turned, expected), describe(turned));
    // Rotating back must restore the input, which ties the two directions together for every row
    // without separate expected values.
    const Quaternion back = attitude.rotateInverse(turned);
    QVERIFY2(near(back, vector), describe(back));
}

NORVEX_APPLESS_TEST_MAIN(TestQuaternion)
#include "tst_quaternion.moc"
