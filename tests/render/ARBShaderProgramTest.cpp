/*
 * Builds ARB shader programs in a GL test context, from the resource shaders and from small files
 * written to a temporary directory. It checks the handle, the active uniforms and what Load prints
 * to stdout. Each Load runs inside a stdout capture that is then inspected or discarded. A failed
 * Load must leave handle 0 and be reported once with the file's name. Use and the uniform setters
 * must still raise no GL error after it. Loading again and Release are checked to free the
 * previous objects.
 */
#include "support/GLTestContext.h"

#include "render/ARBShaderProgram.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// GLSL 1.20 shaders that compile and link; the fragment shader reads g_fValue, so that uniform
// stays active.
const char* const kVertex = "#version 120\nvoid main() { gl_Position = ftransform(); }\n";
const char* const kFragment
    = "#version 120\nuniform float g_fValue;\nvoid main() { gl_FragColor = vec4(g_fValue); }\n";

// Counts overlapping matches, since each search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class ARBShaderProgramTest : public GLTest
{
protected:
    // A failed open is recorded as a test failure, but the path is still returned.
    QString Write(const char* name, const char* text)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // One directory per fixture, removed with its files when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(ARBShaderProgramTest, LightingShadersOfTheResourcesBuild)
{
    // The preprocessor joins the resource directory macro and the literal into one string.
    const QString root = QStringLiteral(WENDMOOR_RESOURCES_DIR "/Shaders/");
    cARBShaderProgram program;
    testing::internal::CaptureStdout();
    // The captured text is streamed only when the assertion fails; on success the next line ends
    // the capture instead.
    ASSERT_TRUE(program.Load(root + "per_pixel_lighting.vs", root + "per_pixel_lighting.fs"))
        << testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStdout();
    program.Use();
    // The inputs the quality path hands the program.
    for (const char* name : { "Texture", "g_samShadowMap", "g_samReflectionMap", "g_samSSAO",
             "g_mInvViewLightViewMatrix", "g_mLightProjTexCoordMatrix", "g_fLightFarClipZ",
             "g_mRefTransMatrix", "g_fRefFactor", "g_vTexelBias", "WALL" }) {
        SCOPED_TRACE(name);
        // A location of −1 means the linked program has no active uniform of that name.
        EXPECT_GE(glGetUniformLocationARB(program.GetProgram(), name), 0);
    }
    program.SetSampler(0, "Texture");
    program.SetUniform1i("WALL", 1);
    program.SetUniform1f("g_fRefFactor", 0.1f);
    program.SetUniform2fv("g_vTexelBias", VECTOR2D(0.5f / 256, -0.5f / 256));
    const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    program.SetUniformMatrix4fv("g_mRefTransMatrix", identity);
    // A name the program lacks is set too, and the error check below requires that it raises no GL
    // error.
    program.SetUniform1f("not_declared", 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    program.Unuse();
    program.Release();
}

// A failed read, compile or link used to end the program or leave a half-built one current.
TEST_F(ARBShaderProgramTest, FailureLeavesProgramZeroAndIsReportedOnceWithTheFile)
{
    struct Case
    {
        const char* name;
        const char* vertexText; // null: no file
        const char* fragmentText; // null: no file
        const char* reportedFile;
        const char* logPart; // part of GL's info log expected in the report, or ""
    };
    // The cases fail at different stages: reading a file, compiling either shader, and linking,
    // where a function declared but never defined fails only at link time.
    const Case cases[] = {
        { "missing vertex file", nullptr, kFragment, "a.vs", "" },
        { "missing fragment file", kVertex, nullptr, "a.fs", "" },
        { "empty vertex file", "", kFragment, "a.vs", "" },
        { "vertex shader does not compile", "#version 120\nvoid main() { gl_Position = 1; }\n",
            kFragment, "a.vs", "error" },
        { "fragment shader does not compile", kVertex,
            "#version 120\nvoid main() { gl_FragColor = undefinedThing; }\n", "a.fs",
            "undefinedThing" },
        { "program does not link", kVertex,
            "#version 120\nvec4 shade();\nvoid main() { gl_FragColor = shade(); }\n", "a.fs",
            "shade" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first, so a file written for an earlier case cannot stand in for
        // a missing one.
        QFile::remove(dir.filePath("a.vs"));
        QFile::remove(dir.filePath("a.fs"));
        if (c.vertexText)
            Write("a.vs", c.vertexText);
        if (c.fragmentText)
            Write("a.fs", c.fragmentText);

        cARBShaderProgram program;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(program.Load(dir.filePath("a.vs"), dir.filePath("a.fs")));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(program.IsValid());
        EXPECT_EQ(program.GetProgram(), 0u);
        // Exactly one report line per failed Load, whatever the stage.
        EXPECT_EQ(CountOf(out, "lighting shader:"), 1) << out;
        EXPECT_NE(out.find(c.reportedFile), std::string::npos) << out;
        EXPECT_NE(out.find(c.logPart), std::string::npos) << out;

        // The frame goes on with the fixed pipeline.
        program.Use();
        program.SetUniform1f("g_fValue", 1.0f);
        GLint current = -1;
        // A current program of 0 means Use on the failed program left the fixed pipeline in place.
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(ARBShaderProgramTest, LoadingAgainFreesThePreviousObjects)
{
    const QString vs = Write("b.vs", kVertex);
    const QString fs = Write("b.fs", kFragment);
    cARBShaderProgram program;
    ASSERT_TRUE(program.Load(vs, fs));
    const GLhandleARB first = program.GetProgram();
    ASSERT_TRUE(program.Load(vs, fs));
    EXPECT_TRUE(program.IsValid());
    // Passes if the first handle is no longer a program object, or if GL reused the same handle
    // for the new one.
    EXPECT_FALSE(glIsProgram(first) && first != program.GetProgram());
    program.Release();
    EXPECT_FALSE(program.IsValid());
}

TEST_F(ARBShaderProgramTest, SetsUniformsOfTheCurrentProgram)
{
    cARBShaderProgram program;
    ASSERT_TRUE(program.Load(Write("c.vs", kVertex), Write("c.fs", kFragment)));
    program.Use();
    program.SetUniform1f("g_fValue", 0.75f);
    GLfloat value = 0.0f;
    // Reads the value back from GL itself instead of trusting the wrapper.
    glGetUniformfvARB(
        program.GetProgram(), glGetUniformLocationARB(program.GetProgram(), "g_fValue"), &value);
    EXPECT_FLOAT_EQ(value, 0.75f);
    program.Unuse();
}

} // namespace
