#pragma once

#include "core/GL.h"

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <string>

// The GLSL programs of the quality path's passes (shadow map, blur, G-buffer, ambient occlusion,
// texture view), each built from two text files under the render resources' "Shaders/" folder.
// Nothing here ends the program: a file that cannot be read, a shader that does not compile or a
// program that does not link is reported once on the console with the file and GL's info log,
// and the program stays invalid; the render system then leaves the quality path. GUI thread only,
// with the context the objects were made in current.

// One shader object compiled from a file.
class cShader
{
public:
    // Creates the GL shader (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER); 0 when GL gives none.
    explicit cShader(GLenum type);
    ~cShader();
    cShader(const cShader&) = delete;
    cShader& operator=(const cShader&) = delete;

    // Reads the file, cuts everything after its last "}" (trailing lines, an end-of-file
    // character), and compiles it. Returns the shader name, or 0 when the file cannot be read or
    // the text does not compile; the reason is in GetError.
    GLuint CompileFromFile(const QString& path);

    GLuint GetName() const { return m_shader; }
    GLenum GetType() const { return m_type; }
    // The text handed to GL (after the cut).
    const std::string& GetSource() const { return m_source; }
    const QString& GetError() const { return m_error; }

    // Drops the name without a GL call (its context is gone).
    void Forget() { m_shader = 0; }

private:
    std::string m_source;
    GLenum m_type;
    GLuint m_shader = 0;
    QString m_error;
};

// A shader of a program's map, by name.
struct sShaderObject
{
    GLuint shader = 0;
    cShader* owner = nullptr;
};

// A GL program made of named shaders. Owns its cShader objects.
class cShaderProgram
{
public:
    cShaderProgram();
    ~cShaderProgram();
    cShaderProgram(const cShaderProgram&) = delete;
    cShaderProgram& operator=(const cShaderProgram&) = delete;

    // Compiles the file into a shader kept under name (an existing name keeps its old entry).
    // Returns the shader name, 0 on failure (reported, and the program becomes invalid).
    GLuint LoadShader(const QString& path, GLenum type, const std::string& name);
    // Detaches what is attached, attaches the two named shaders and links. A name not in the map
    // changes nothing and returns false without a report; a link failure is reported.
    bool Link(const std::string& firstName, const std::string& secondName);
    // Link, then Use; false when either failed.
    bool LinkAndUse(const std::string& firstName, const std::string& secondName);
    void Use();

    // Created, every shader loaded and the last link succeeded.
    bool IsValid() const { return m_program != 0 && m_bLinked && !m_bFailed; }
    GLuint GetProgram() const { return m_program; }
    // What went wrong first (file and GL's log), empty while nothing did.
    const QString& GetError() const { return m_error; }

    // Uniform setters; the program must be current. Locations are looked up once per name; a
    // name the program does not declare is reported once and then ignored.
    void SetUniform1f(const char* name, float value);
    void SetUniform1i(const char* name, int value);
    void SetUniform2f(const char* name, float x, float y);
    void SetUniform2fv(const char* name, int count, const float* pairs);
    void SetUniform3f(const char* name, float x, float y, float z);
    void SetUniform2i(const char* name, int x, int y);
    void SetUniformMatrix4fv(const char* name, const float* matrix);

    // Drops every name without GL calls, for a context that is already gone.
    void Forget();

private:
    GLint Location(const char* name);
    void Fail(const QString& error);

    std::map<std::string, sShaderObject> m_shaders;
    std::map<std::string, GLint> m_locations;
    std::set<std::string> m_reportedUniforms;
    GLuint m_program = 0;
    bool m_bLinked = false;
    bool m_bFailed = false;
    QString m_error;
};
