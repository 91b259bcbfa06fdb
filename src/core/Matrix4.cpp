/*
 * Implements a 4x4 float matrix stored in GL's column-major order, with element m[col * 4 + row]
 * and the translation in m[12..14]. Arithmetic operators build new matrices. The Set builders
 * overwrite this matrix in place and return it for chaining; some start from identity or zero,
 * while others change only part of it. Inverses come in two forms: a general inverse transpose by
 * cofactors, and a cheap inverse for rotation-plus-translation matrices.
 */
#include "core/Matrix4.h"

#include <cmath>

CMatrix4& CMatrix4::SetZero()
{
    for (float& e : m)
        e = 0.0f;
    return *this;
}

// Written out element by element; affine operands skip the terms that are known to vanish.
// clang-format off
CMatrix4 CMatrix4::operator*(const CMatrix4& o) const
{
    // Result element [col * 4 + row] is the dot product of a row of a with a column of b, so this
    // * o applies o first to a column vector. When both are affine, the terms with a[3], a[7],
    // a[11] and b[3], b[7], b[11] are dropped, and the bottom row becomes 0, 0, 0, 1.
    const float* a = m;
    const float* b = o.m;
    const bool aAffine = IsAffine();
    const bool bAffine = o.IsAffine();
    if (aAffine && bAffine) {
        return CMatrix4(
            a[0] * b[0] + a[4] * b[1] + a[8] * b[2],
            a[1] * b[0] + a[5] * b[1] + a[9] * b[2],
            a[2] * b[0] + a[6] * b[1] + a[10] * b[2],
            0.0f,
            a[0] * b[4] + a[4] * b[5] + a[8] * b[6],
            a[1] * b[4] + a[5] * b[5] + a[9] * b[6],
            a[2] * b[4] + a[6] * b[5] + a[10] * b[6],
            0.0f,
            a[0] * b[8] + a[4] * b[9] + a[8] * b[10],
            a[1] * b[8] + a[5] * b[9] + a[9] * b[10],
            a[2] * b[8] + a[6] * b[9] + a[10] * b[10],
            0.0f,
            a[0] * b[12] + a[4] * b[13] + a[8] * b[14] + a[12],
            a[1] * b[12] + a[5] * b[13] + a[9] * b[14] + a[13],
            a[2] * b[12] + a[6] * b[13] + a[10] * b[14] + a[14],
            1.0f);
    }
    // Only a is affine: its bottom row is taken as 0, 0, 0, 1, so the result's fourth row is b's
    // fourth row.
    if (aAffine) {
        return CMatrix4(
            a[0] * b[0] + a[4] * b[1] + a[8] * b[2] + a[12] * b[3],
            a[1] * b[0] + a[5] * b[1] + a[9] * b[2] + a[13] * b[3],
            a[2] * b[0] + a[6] * b[1] + a[10] * b[2] + a[14] * b[3],
            b[3],
            a[0] * b[4] + a[4] * b[5] + a[8] * b[6] + a[12] * b[7],
            a[1] * b[4] + a[5] * b[5] + a[9] * b[6] + a[13] * b[7],
            a[2] * b[4] + a[6] * b[5] + a[10] * b[6] + a[14] * b[7],
            b[7],
            a[0] * b[8] + a[4] * b[9] + a[8] * b[10] + a[12] * b[11],
            a[1] * b[8] + a[5] * b[9] + a[9] * b[10] + a[13] * b[11],
            a[2] * b[8] + a[6] * b[9] + a[10] * b[10] + a[14] * b[11],
            b[11],
            a[0] * b[12] + a[4] * b[13] + a[8] * b[14] + a[12] * b[15],
            a[1] * b[12] + a[5] * b[13] + a[9] * b[14] + a[13] * b[15],
            a[2] * b[12] + a[6] * b[13] + a[10] * b[14] + a[14] * b[15],
            b[15]);
    }
    // Only b is affine: b[3], b[7] and b[11] are taken as 0 and b[15] as 1, so only the last
    // column picks up a's fourth column.
    if (bAffine) {
        return CMatrix4(
            a[0] * b[0] + a[4] * b[1] + a[8] * b[2],
            a[1] * b[0] + a[5] * b[1] + a[9] * b[2],
            a[2] * b[0] + a[6] * b[1] + a[10] * b[2],
            a[3] * b[0] + a[7] * b[1] + a[11] * b[2],
            a[0] * b[4] + a[4] * b[5] + a[8] * b[6],
            a[1] * b[4] + a[5] * b[5] + a[9] * b[6],
            a[2] * b[4] + a[6] * b[5] + a[10] * b[6],
            a[3] * b[4] + a[7] * b[5] + a[11] * b[6],
            a[0] * b[8] + a[4] * b[9] + a[8] * b[10],
            a[1] * b[8] + a[5] * b[9] + a[9] * b[10],
            a[2] * b[8] + a[6] * b[9] + a[10] * b[10],
            a[3] * b[8] + a[7] * b[9] + a[11] * b[10],
            a[0] * b[12] + a[4] * b[13] + a[8] * b[14] + a[12],
            a[1] * b[12] + a[5] * b[13] + a[9] * b[14] + a[13],
            a[2] * b[12] + a[6] * b[13] + a[10] * b[14] + a[14],
            a[3] * b[12] + a[7] * b[13] + a[11] * b[14] + a[15]);
    }
    return CMatrix4(
            a[0] * b[0] + a[4] * b[1] + a[8] * b[2] + a[12] * b[3],
            a[1] * b[0] + a[5] * b[1] + a[9] * b[2] + a[13] * b[3],
            a[2] * b[0] + a[6] * b[1] + a[10] * b[2] + a[14] * b[3],
            a[3] * b[0] + a[7] * b[1] + a[11] * b[2] + a[15] * b[3],
            a[0] * b[4] + a[4] * b[5] + a[8] * b[6] + a[12] * b[7],
            a[1] * b[4] + a[5] * b[5] + a[9] * b[6] + a[13] * b[7],
            a[2] * b[4] + a[6] * b[5] + a[10] * b[6] + a[14] * b[7],
            a[3] * b[4] + a[7] * b[5] + a[11] * b[6] + a[15] * b[7],
            a[0] * b[8] + a[4] * b[9] + a[8] * b[10] + a[12] * b[11],
            a[1] * b[8] + a[5] * b[9] + a[9] * b[10] + a[13] * b[11],
            a[2] * b[8] + a[6] * b[9] + a[10] * b[10] + a[14] * b[11],
            a[3] * b[8] + a[7] * b[9] + a[11] * b[10] + a[15] * b[11],
            a[0] * b[12] + a[4] * b[13] + a[8] * b[14] + a[12] * b[15],
            a[1] * b[12] + a[5] * b[13] + a[9] * b[14] + a[13] * b[15],
            a[2] * b[12] + a[6] * b[13] + a[10] * b[14] + a[14] * b[15],
            a[3] * b[12] + a[7] * b[13] + a[11] * b[14] + a[15] * b[15]);
}
// clang-format on

CMatrix4 CMatrix4::operator+(const CMatrix4& o) const
{
    // Every element is written, so whatever the default constructor leaves does not matter.
    CMatrix4 sum;
    for (int i = 0; i < 16; ++i)
        sum.m[i] = m[i] + o.m[i];
    return sum;
}

CMatrix4 CMatrix4::operator-(const CMatrix4& o) const
{
    CMatrix4 difference;
    for (int i = 0; i < 16; ++i)
        difference.m[i] = m[i] - o.m[i];
    return difference;
}

CMatrix4 CMatrix4::operator-() const
{
    CMatrix4 negated;
    for (int i = 0; i < 16; ++i)
        negated.m[i] = -m[i];
    return negated;
}

CMatrix4 CMatrix4::operator*(float s) const
{
    CMatrix4 scaled;
    for (int i = 0; i < 16; ++i)
        scaled.m[i] = m[i] * s;
    return scaled;
}

CMatrix4 CMatrix4::operator/(float s) const
{
    // A zero divisor returns the matrix unchanged rather than filling it with infinities; a
    // divisor of 1 skips the multiply.
    if (s == 0.0f || s == 1.0f)
        return *this;
    return *this * (1.0f / s);
}

bool CMatrix4::operator==(const CMatrix4& o) const
{
    for (int i = 0; i < 16; ++i) {
        // Exact float comparison: 0 and -0 compare equal, and any NaN element makes two matrices
        // unequal.
        if (m[i] != o.m[i])
            return false;
    }
    return true;
}

CMatrix4 CMatrix4::Transposed() const
{
    return CMatrix4(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14],
        m[3], m[7], m[11], m[15]);
}

// Cramer's rule on the elements as stored. Read row-major, the storage is the transpose S of the
// GL matrix; its cofactor matrix divided by the determinant is S^-T = (M^-1)^T read back in GL
// order. The 2x2 minors of the last two stored rows give the first eight cofactors, those of the
// first two rows the last eight.
CMatrix4 CMatrix4::InverseTranspose() const
{
    const float* a = m;

    // The six 2x2 minors of stored rows 2 and 3 (elements 8..15), each pairing the two positions
    // within a row that its suffix names.
    const float lo01 = a[8] * a[13] - a[9] * a[12];
    const float lo02 = a[8] * a[14] - a[10] * a[12];
    const float lo03 = a[8] * a[15] - a[11] * a[12];
    const float lo12 = a[9] * a[14] - a[10] * a[13];
    const float lo13 = a[9] * a[15] - a[11] * a[13];
    const float lo23 = a[10] * a[15] - a[11] * a[14];

    const float up01 = a[0] * a[5] - a[1] * a[4];
    const float up02 = a[0] * a[6] - a[2] * a[4];
    const float up03 = a[0] * a[7] - a[3] * a[4];
    const float up12 = a[1] * a[6] - a[2] * a[5];
    const float up13 = a[1] * a[7] - a[3] * a[5];
    const float up23 = a[2] * a[7] - a[3] * a[6];

    const CMatrix4 cofactors(a[5] * lo23 - a[6] * lo13 + a[7] * lo12,
        -(a[4] * lo23 - a[6] * lo03 + a[7] * lo02), a[4] * lo13 - a[5] * lo03 + a[7] * lo01,
        -(a[4] * lo12 - a[5] * lo02 + a[6] * lo01),

        -(a[1] * lo23 - a[2] * lo13 + a[3] * lo12), a[0] * lo23 - a[2] * lo03 + a[3] * lo02,
        -(a[0] * lo13 - a[1] * lo03 + a[3] * lo01), a[0] * lo12 - a[1] * lo02 + a[2] * lo01,

        a[13] * up23 - a[14] * up13 + a[15] * up12, -(a[12] * up23 - a[14] * up03 + a[15] * up02),
        a[12] * up13 - a[13] * up03 + a[15] * up01, -(a[12] * up12 - a[13] * up02 + a[14] * up01),

        -(a[9] * up23 - a[10] * up13 + a[11] * up12), a[8] * up23 - a[10] * up03 + a[11] * up02,
        -(a[8] * up13 - a[9] * up03 + a[11] * up01), a[8] * up12 - a[9] * up02 + a[10] * up01);

    // Laplace expansion along the first stored row, using its four cofactors. Identity check: lo23
    // is 1, the first cofactor is a[5] * lo23 = 1, so the determinant is 1 and the division
    // returns the cofactors as they are.
    const float determinant = a[0] * cofactors.m[0] + a[1] * cofactors.m[1] + a[2] * cofactors.m[2]
        + a[3] * cofactors.m[3];
    // Only an exact zero is refused, and a default-constructed matrix is returned; a near-singular
    // matrix still goes through the division.
    if (determinant == 0.0f)
        return CMatrix4();
    return cofactors / determinant;
}

CMatrix4 CMatrix4::RigidInverse() const
{
    const float tx = m[12];
    const float ty = m[13];
    const float tz = m[14];
    // Transposes the 3x3 part and sets the translation to -R^T t, which inverts the matrix only
    // when the 3x3 part is a pure rotation and the bottom row is 0, 0, 0, 1. Example: a
    // translation by (5, 0, 0) gives a translation by (-5, 0, 0).
    return CMatrix4(m[0], m[4], m[8], 0.0f, m[1], m[5], m[9], 0.0f, m[2], m[6], m[10], 0.0f,
        -(m[0] * tx + m[1] * ty + m[2] * tz), -(m[4] * tx + m[5] * ty + m[6] * tz),
        -(m[8] * tx + m[9] * ty + m[10] * tz), 1.0f);
}

CMatrix4& CMatrix4::SetFrustum(
    float left, float right, float bottom, float top, float zNear, float zFar)
{
    // A degenerate volume leaves the all-zero matrix, unlike SetOrtho, which leaves the identity.
    SetZero();
    if (right == left || bottom == top || zFar == zNear)
        return *this;
    m[0] = 2.0f * zNear / (right - left);
    m[5] = 2.0f * zNear / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (bottom + top) / (top - bottom);
    m[11] = -1.0f;
    // A zFar of -1 stands for an infinite far plane: as zFar grows, m[10] tends to -1 and m[14] to
    // -2 * zNear, and both limits are scaled by 0.999.
    if (zFar == -1.0f) {
        // Far plane at infinity, pulled in slightly so the depth stays inside the clip range.
        m[10] = -0.999f;
        m[14] = -2.0f * zNear * 0.999f;
    } else {
        m[10] = -(zFar + zNear) / (zFar - zNear);
        m[14] = -2.0f * zFar * zNear / (zFar - zNear);
    }
    return *this;
}

CMatrix4& CMatrix4::SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    // 0.017453292 is pi / 180, and top is zNear * tan(fovy / 2). Example: fovy 90, aspect 2 and
    // zNear 1 give top 1 and a frustum from -2 to 2 across and from -1 to 1 vertically.
    const float top = zNear * std::tan(fovyDegrees * 0.017453292f / 2.0f);
    return SetFrustum(-aspect * top, aspect * top, -top, top, zNear, zFar);
}

CMatrix4& CMatrix4::SetOrtho(
    float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetIdentity();
    // Like glOrtho, an empty volume is refused rather than filled with infinities.
    if (right == left || top == bottom || zFar == zNear)
        return *this;
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (zFar - zNear);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(zFar + zNear) / (zFar - zNear);
    return *this;
}

CMatrix4& CMatrix4::SetRotationX(double degrees)
{
    const auto [s, c] = SinCosDegrees(degrees);
    SetIdentity();
    // Same column-major layout as glRotatef about the axis (1, 0, 0), with s and c from
    // SinCosDegrees.
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
    return *this;
}

CMatrix4& CMatrix4::SetRotationY(double degrees)
{
    const auto [s, c] = SinCosDegrees(degrees);
    SetIdentity();
    // About y, the signs swap places: m[2] is -s and m[8] is s.
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
    return *this;
}

CMatrix4& CMatrix4::SetRotationZ(double degrees)
{
    const auto [s, c] = SinCosDegrees(degrees);
    SetIdentity();
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    return *this;
}

CMatrix4& CMatrix4::SetRotationAxis(double degrees, const CVector3& axis)
{
    SetIdentity();
    const CVector3 u = axis.Normalized();
    // Without a direction there is no rotation; the formula would shrink the space by cos.
    if (u.x == 0.0f && u.y == 0.0f && u.z == 0.0f)
        return *this;
    const auto [s, c] = SinCosDegrees(degrees);
    const float t = 1.0f - c;
    // Axis-angle form as glRotate builds it; each diagonal term such as u.x * u.x + c * (1 - u.x *
    // u.x) equals t * u.x * u.x + c.
    m[0] = u.x * u.x + c * (1.0f - u.x * u.x);
    m[1] = t * u.x * u.y + s * u.z;
    m[2] = t * u.x * u.z - s * u.y;
    m[4] = t * u.x * u.y - s * u.z;
    m[5] = u.y * u.y + c * (1.0f - u.y * u.y);
    m[6] = t * u.y * u.z + s * u.x;
    m[8] = t * u.x * u.z + s * u.y;
    m[9] = t * u.y * u.z - s * u.x;
    m[10] = u.z * u.z + c * (1.0f - u.z * u.z);
    return *this;
}

CMatrix4& CMatrix4::SetRotationEuler(double a, double b, double c)
{
    // Resets to identity first, so the translation and bottom row are cleared as well.
    SetIdentity();
    return SetRotationPartEuler(a, b, c);
}

CMatrix4& CMatrix4::SetRotationPartEuler(double a, double b, double c)
{
    const auto [sa, ca] = SinCosDegrees(a);
    const auto [sb, cb] = SinCosDegrees(b);
    const auto [sc, cc] = SinCosDegrees(c);
    // Writes only the 3x3 part, leaving the translation and bottom row. The layout is Rz(c) *
    // Ry(b) * Rx(a), so a vector is turned by a about x first, then by b about y, then by c about
    // z.
    m[0] = cb * cc;
    m[1] = cb * sc;
    m[2] = -sb;
    m[4] = cc * sb * sa - sc * ca;
    m[5] = sc * sb * sa + cc * ca;
    m[6] = cb * sa;
    m[8] = cc * sb * ca + sc * sa;
    m[9] = sc * sb * ca - cc * sa;
    m[10] = cb * ca;
    return *this;
}

CMatrix4& CMatrix4::SetTranslation(const CVector3& v)
{
    // Only the translation column changes; the rotation and scale part stays.
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
    return *this;
}

CMatrix4& CMatrix4::SetTranslationMatrix(const CVector3& v)
{
    SetIdentity();
    return SetTranslation(v);
}

CMatrix4& CMatrix4::SetScale(const CVector3& factors)
{
    SetIdentity();
    m[0] = factors.x;
    m[5] = factors.y;
    m[10] = factors.z;
    return *this;
}
