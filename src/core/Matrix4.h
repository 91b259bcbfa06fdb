#pragma once

#include "core/Vector.h"

// 4x4 float matrix in the element order GL takes: element index = row + 4 * column, so a matrix
// read with glGetFloatv goes straight in and one handed to glLoadMatrixf/glMultMatrixf comes out.
// An affine transform has its translation in elements 12..14, zeros in 3, 7, 11 and 1 in 15.
class CMatrix4
{
public:
    float m[16];

    constexpr CMatrix4()
        : m { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
            0.0f, 1.0f }
    {
    }
    constexpr CMatrix4(float e0, float e1, float e2, float e3, float e4, float e5, float e6,
        float e7, float e8, float e9, float e10, float e11, float e12, float e13, float e14,
        float e15)
        : m { e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15 }
    {
    }

    // Out-of-range indices read as 0 and are ignored on write.
    float GetElement(int i) const { return (i >= 0 && i < 16) ? m[i] : 0.0f; }
    void SetElement(int i, float value)
    {
        if (i >= 0 && i < 16)
            m[i] = value;
    }
    // Elements 4i..4i+3: the i-th basis vector of the transform (i = 3: the translation).
    CVector4 GetRow(int i) const
    {
        if (i < 0 || i > 3)
            return CVector4();
        return CVector4(m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]);
    }
    // Elements i, i+4, i+8, i+12.
    CVector4 GetColumn(int i) const
    {
        if (i < 0 || i > 3)
            return CVector4();
        return CVector4(m[i], m[i + 4], m[i + 8], m[i + 12]);
    }

    operator float*() { return m; }
    operator const float*() const { return m; }

    CMatrix4& SetIdentity() { return *this = CMatrix4(); }
    CMatrix4& SetZero();

    bool IsAffine() const { return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f; }

    // GL order: (A * B) applied to a vector applies B first, then A.
    CMatrix4 operator*(const CMatrix4& o) const;
    CMatrix4 operator+(const CMatrix4& o) const;
    CMatrix4 operator-(const CMatrix4& o) const;
    CMatrix4 operator-() const;
    CMatrix4 operator*(float s) const;
    // Dividing by exactly 0 or 1 returns the matrix unchanged.
    CMatrix4 operator/(float s) const;

    CMatrix4& operator*=(const CMatrix4& o) { return *this = *this * o; }
    CMatrix4& operator+=(const CMatrix4& o) { return *this = *this + o; }
    CMatrix4& operator-=(const CMatrix4& o) { return *this = *this - o; }
    CMatrix4& operator*=(float s) { return *this = *this * s; }
    CMatrix4& operator/=(float s) { return *this = *this / s; }

    bool operator==(const CMatrix4& o) const;
    bool operator!=(const CMatrix4& o) const { return !(*this == o); }

    CVector4 TransformVector(const CVector4& v) const
    {
        if (IsAffine()) {
            return CVector4(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, v.w);
        }
        return CVector4(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
            m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
    }
    CVector4 operator*(const CVector4& v) const { return TransformVector(v); }

    CMatrix4 Transposed() const;
    CMatrix4& Transpose() { return *this = Transposed(); }

    // A singular matrix (determinant exactly 0) inverts to the identity.
    CMatrix4 InverseTranspose() const;
    CMatrix4 Inverse() const { return InverseTranspose().Transposed(); }
    CMatrix4& Invert() { return *this = Inverse(); }

    // Inverse of a rotation plus translation, much cheaper than Inverse().
    CMatrix4 RigidInverse() const;
    // The transpose of RigidInverse(): translation in elements 3, 7 and 11.
    CMatrix4 RigidInverseTranspose() const { return RigidInverse().Transposed(); }

    // The upper 3x3 block times v, its transpose times v, and v moved by +/- elements 12..14.
    CVector3 RotateVector(const CVector3& v) const
    {
        return CVector3(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z);
    }
    CVector3 InverseRotateVector(const CVector3& v) const
    {
        return CVector3(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z);
    }
    CVector3 TranslateVector(const CVector3& v) const
    {
        return CVector3(v.x + m[12], v.y + m[13], v.z + m[14]);
    }
    CVector3 InverseTranslateVector(const CVector3& v) const
    {
        return CVector3(v.x - m[12], v.y - m[13], v.z - m[14]);
    }

    // Projection builders, the matrices of glFrustum, gluPerspective and glOrtho. A degenerate
    // volume (equal bounds) gives the all-zero frustum and the identity for ortho. zFar == -1
    // puts the frustum's far plane at infinity. fovyDegrees is the full vertical angle.
    CMatrix4& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    CMatrix4& SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar);
    CMatrix4& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

    // Rotation builders take degrees and start from the identity.
    CMatrix4& SetRotationX(double degrees);
    CMatrix4& SetRotationY(double degrees);
    CMatrix4& SetRotationZ(double degrees);
    // The axis need not be unit length; a zero axis gives the identity.
    CMatrix4& SetRotationAxis(double degrees, const CVector3& axis);
    // Rz(c) * Ry(b) * Rx(a): x is turned first.
    CMatrix4& SetRotationEuler(double a, double b, double c);
    // As SetRotationEuler, writing only the 3x3 block.
    CMatrix4& SetRotationPartEuler(double a, double b, double c);

    // Writes elements 12..14 only.
    CMatrix4& SetTranslation(const CVector3& v);
    // The identity with translation v.
    CMatrix4& SetTranslationMatrix(const CVector3& v);
    CMatrix4& SetScale(const CVector3& factors);
    CMatrix4& SetScale(float factor) { return SetScale(CVector3(factor, factor, factor)); }
};

inline CMatrix4 operator*(float s, const CMatrix4& matrix)
{
    return matrix * s;
}
