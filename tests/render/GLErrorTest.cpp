/*
 * Tests the GL error reporter. CheckGLError takes the pending GL error, prints its code, its GLU
 * description, the file and the line, and returns whether there was one. BeginGLErrorFrame starts
 * a frame within which the same code at the same file and line is printed only once.
 */
#include "support/GLTestContext.h"

#include "render/GLError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts the occurrences of part in text, overlapping ones included, because each search starts
// one character after the last hit.
int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

using GLErrorTest = GLTest;

TEST_F(GLErrorTest, NothingPendingPrintsNothing)
{
    // Starts a frame so that this test's output does not depend on which places earlier tests
    // reported.
    BeginGLErrorFrame();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CheckGLError("Quiet.cpp", 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(GLErrorTest, ErrorIsPrintedWithCodeDescriptionFileAndLine)
{
    BeginGLErrorFrame();
    // glEnable with 0x7FFF raises GL_INVALID_ENUM, code 1280, which the expected line spells out.
    glEnable(0x7FFF);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CheckGLError("Pass.cpp", 42));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
        "GL Error #1280("
            + std::string(reinterpret_cast<const char*>(gluErrorString(GL_INVALID_ENUM)))
            + ")  in File Pass.cpp at line: 42\n");
}

// An error raised for every object of a frame used to print one line per object.
TEST_F(GLErrorTest, RepeatedErrorIsPrintedOncePerFrame)
{
    BeginGLErrorFrame();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 50; ++i) {
        glEnable(0x7FFF);
        EXPECT_TRUE(CheckGLError("Loop.cpp", 7));
    }
    glLineWidth(-1.0f);
    EXPECT_TRUE(CheckGLError("Loop.cpp", 7));
    glEnable(0x7FFF);
    EXPECT_TRUE(CheckGLError("Loop.cpp", 8));
    const std::string firstFrame = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountOf(firstFrame, "GL Error #1280"), 2) << firstFrame; // lines 7 and 8
    EXPECT_EQ(CountOf(firstFrame, "GL Error #1281"), 1) << firstFrame;

    BeginGLErrorFrame();
    testing::internal::CaptureStdout();
    glEnable(0x7FFF);
    EXPECT_TRUE(CheckGLError("Loop.cpp", 7));
    EXPECT_EQ(CountOf(testing::internal::GetCapturedStdout(), "GL Error #1280"), 1);
}

} // namespace
