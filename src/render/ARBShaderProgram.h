#pragma once

#include "core/GL.h"
#include "core/Vector.h"

#include <QPointer>
#include <QString>

#include <string>

class QOpenGLContext;

// A vertex and fragment shader pair built through the ARB shader-object interface from two files
// (the per-pixel lighting of the quality path). A file that cannot be read, a shader that does
// not compile or a program that does not link leaves the program at 0: the failure is printed
// once with the file and GL's info log, and drawing goes on with the fixed pipeline.
class cARBShaderProgram
{
public:
    cARBShaderProgram();
    // Frees the GL objects only while the application runs and the context they were made in is
    // current; otherwise (a static owner after main) it only forgets them.
    ~cARBShaderProgram();
    cARBShaderProgram(const cARBShaderProgram&) = delete;
    cARBShaderProgram& operator=(const cARBShaderProgram&) = delete;

    // Needs a current context with the ARB shader objects. A program loaded before is freed
    // first, so loading again (GL set up twice) leaks nothing. True when the program linked.
    bool Load(const QString& vertexPath, const QString& fragmentPath);
    bool IsValid() const { return m_hProgram != 0; }

    // Makes the program current; nothing while it is 0 (the fixed pipeline stays current).
    void Use();
    // Makes program 0 current.
    void Unuse();

    // Uniform setters for the program, which must be current; a name the program does not use,
    // or a program that failed to build, is ignored without a message.
    void SetSampler(int unit, const char* name);
    void SetUniform1i(const char* name, int value);
    void SetUniform1f(const char* name, float value);
    void SetUniform2fv(const char* name, const VECTOR2D& value);
    void SetUniform3fv(const char* name, const CVector3& value);
    // 16 floats in GL element order, not transposed.
    void SetUniformMatrix4fv(const char* name, const float* matrix);

    // Deletes the shaders and the program; the context they were made in must be current.
    void Release();
    // Drops the names without GL calls, for a context that is already gone.
    void Forget();

    GLhandleARB GetProgram() const { return m_hProgram; }
    const std::string& GetVertexSource() const { return m_vertexSource; }
    const std::string& GetFragmentSource() const { return m_fragmentSource; }

private:
    // The whole file, or false for a missing, unreadable or empty file.
    static bool ReadFile(const QString& path, std::string& text);
    // Compiles one shader object; on failure prints the file and the info log and deletes it.
    GLhandleARB Compile(GLenum type, const std::string& source, const QString& path);
    GLint Location(const char* name) const;

    std::string m_vertexSource;
    std::string m_fragmentSource;
    GLhandleARB m_hProgram = 0;
    GLhandleARB m_hVertexShader = 0;
    GLhandleARB m_hFragmentShader = 0;
    QPointer<QOpenGLContext> m_context;
};
