/*
 * Checks the view's camera against a live OpenGL context: turning, spinning, projection and
 * clearing. The view keeps its rotation twice, as a row-major matrix in the shared nivoView and as
 * OpenGL's column-major modelview, so several tests drive it through the nivo calls and then
 * compare the two. The fixture sets both copies to identity and stops the spin around each test.
 * Other view state, such as centre, zoom and clear colour, is put back by the test that changes
 * it.
 */
#include "tests/toolkit/gl_support.h"

#include <GL/gl.h>

#include <math.h>

namespace {

struct ViewCamera : Display {
    void SetUp() override {
        Display::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the GL
        // calls below would still run.
        if (IsSkipped()) return;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        nivoMatrixIdentity(nivoView.rotation);
        nivoView.spinZ = nivoView.spinX = 0;
        nivoView.rotated = 0;
    }
    void TearDown() override {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        nivoMatrixIdentity(nivoView.rotation);
        nivoView.spinZ = nivoView.spinX = 0;
        Display::TearDown();
    }
};

::testing::AssertionResult sameMatrix(const float *a, const float *b) {
    for (int i = 0; i < 16; i++)
        if (fabsf(a[i] - b[i]) > 1e-4f)
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// The angle of the view's turn about z, from the row-major rotation.
float turnAboutZ() {
    // Element 4 is the sine and element 0 the cosine of a pure z turn. The result wraps at 180
    // degrees, so the totals tested here stay below that.
    return atan2f(nivoView.rotation[4], nivoView.rotation[0]) * 180.0f / (float)M_PI;
}

TEST_F(ViewCamera, TheRowMajorCopyFollowsTheModelview) {
    const float steps[][2] = {{10, 0}, {0, 20}, {-35, 5}, {12.5f, -40}};
    for (auto &s : steps) nivoRotateView(s[0], s[1]);
    Matrix gl;
    nivoGetModelviewMatrix(gl);
    EXPECT_TRUE(sameMatrix(gl, nivoGetRotationMatrix()));
}

TEST_F(ViewCamera, TheModelviewComesBackRowMajor) {
    glTranslatef(1, 2, 3);
    Matrix m;
    EXPECT_EQ(nivoGetModelviewMatrix(m), m);
    // Row-major order puts the translation in 3, 7 and 11; OpenGL's own layout has it in 12, 13
    // and 14.
    EXPECT_FLOAT_EQ(m[3], 1);
    EXPECT_FLOAT_EQ(m[7], 2);
    EXPECT_FLOAT_EQ(m[11], 3);
    glLoadIdentity();
    nivoSetViewCentre(4, 5, 6);
    nivoTranslateToCentre();
    nivoGetModelviewMatrix(m);
    EXPECT_FLOAT_EQ(m[3], -4);
    EXPECT_FLOAT_EQ(m[11], -6);
    nivoSetViewCentre(0, 0, 0);
}

TEST_F(ViewCamera, ATiltTurnsAboutTheEyesAxis) {
    nivoRotateView(90, 0);
    nivoRotateView(0, 90);
    // z turned first, then tilted about the eye's x: the model's x axis
    // (now along the eye's y) ends along the eye's z.
    float x[3] = {1, 0, 0}, out[3];
    nivoMatrixTransformPoint(nivoView.rotation, x, out);
    EXPECT_NEAR(out[0], 0, 1e-5);
    EXPECT_NEAR(out[1], 0, 1e-5);
    EXPECT_NEAR(out[2], 1, 1e-5);
}

TEST_F(ViewCamera, TheViewSpinsOnAndSlowsDown) {
    nivoRotateView(10, 0);
    EXPECT_EQ(nivoView.rotated, 1);
    nivoSpinView(0.9f); // the frame of the drag step itself
    EXPECT_EQ(nivoView.rotated, 0);
    EXPECT_NEAR(turnAboutZ(), 10, 1e-3);
    // Each frame turns by the current spin and then scales it by 0.9: 10 + 10 = 20, + 9 = 29, +
    // 8.1 = 37.1, + 7.29 = 44.39.
    const float expected[] = {20, 29, 37.1f, 44.39f};
    for (float total : expected) {
        nivoSpinView(0.9f);
        EXPECT_NEAR(turnAboutZ(), total, 1e-2);
    }
    int frames = 0;
    // The frame limit ends the loop even if the spin never reaches exactly 0.
    while (nivoView.spinZ != 0 && frames < 1000) {
        nivoSpinView(0.9f);
        frames++;
    }
    EXPECT_LT(frames, 70);
    EXPECT_EQ(nivoView.spinZ, 0);
    float settled = turnAboutZ();
    nivoSpinView(0.9f);
    EXPECT_FLOAT_EQ(turnAboutZ(), settled);
    // The drag's 10 degrees, then about 10 / (1 - 0.9) = 100 of spin.
    EXPECT_NEAR(settled, 110, 0.2f);
    Matrix gl;
    nivoGetModelviewMatrix(gl);
    EXPECT_TRUE(sameMatrix(gl, nivoView.rotation));
}

TEST_F(ViewCamera, RepeatingAStepRepeatsItOnceMoreThatFrame) {
    nivoRotateView(5, 0);
    nivoRotateView(5, 0);
    // The identical second step clears the flag, so the next frame spins at once: 5 + 5 + 5 = 15,
    // leaving a spin of 5 * 0.9 = 4.5.
    EXPECT_EQ(nivoView.rotated, 0);
    nivoSpinView(0.9f);
    EXPECT_NEAR(turnAboutZ(), 15, 1e-3);
    EXPECT_NEAR(nivoView.spinZ, 4.5f, 1e-5);
}

TEST_F(ViewCamera, TheProjectionPutsTheEyeAtItsDistance) {
    nivoSetViewRadius(100, 0); // distance 210
    nivoView.zoom = 1.2f;
    nivoView.panX = nivoView.panY = 0;
    nivoSetProjection();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // Clip w of a point is its distance from the eye; the far plane lies at 420.
    auto clip = [&](float z, int row) {
        // OpenGL returns columns first, so column c of a row is p[4 * c + row]; x and y are 0 on
        // the axis.
        return p[row] * 0 + p[4 + row] * 0 + p[8 + row] * z + p[12 + row];
    };
    EXPECT_NEAR(clip(0, 3), 126, 1e-3);
    // With the eye at z = 126, the far plane falls at z = -294, where depth after the divide is 1.
    float farZ = 126 - 420;
    EXPECT_NEAR(clip(farZ, 2) / clip(farZ, 3), 1, 1e-4);
    float nearZ = 126 - 1;
    EXPECT_NEAR(clip(nearZ, 2) / clip(nearZ, 3), -1, 1e-4);
    // 30 degrees of vertical field of view.
    EXPECT_NEAR(p[5], 1 / tanf(15 * (float)M_PI / 180), 1e-4);
    EXPECT_NEAR(p[0], p[5] * GL_TEST_HEIGHT / GL_TEST_WIDTH, 1e-4);

    nivoPanView(2, 0); // pan x -10: the centre moves right on screen
    nivoSetProjection();
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    EXPECT_GT(p[12], 0);
    nivoResetView();
}

TEST_F(ViewCamera, ClearingUsesTheClearColour) {
    // Blending is switched on first so that the check after clearing can fail.
    glEnable(GL_BLEND);
    nivoSetClearColor(0.2f, 0.4f, 0.6f);
    EXPECT_FLOAT_EQ(nivoView.clearG, 0.4f);
    nivoClearScreen();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // The colour in bytes: 0.2, 0.4 and 0.6 of 255, give or take 2 for rounding.
    EXPECT_TRUE(near(windowPixel(10, 10), 51, 102, 153, 2));
    nivoSetClearColor(0, 0, 0);
}

} // namespace
