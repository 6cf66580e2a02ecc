/*
 * Checks the arithmetic of the view, which needs no window: extents, eye distance, zoom limits and
 * panning. The tests call the toolkit's functions and read the results from the global nivoView,
 * which the fixture sets up again before each test for a 1024 x 768 window.
 */
#include "tests/toolkit/toolkit_support.h"

#include <gtest/gtest.h>

namespace {

struct ViewMath : ::testing::Test {
    void SetUp() override {
        nivoSetViewSize(1024, 768);
        nivoViewDefaults();
        nivoInitViewExtent(1024, 768);
    }
};

TEST_F(ViewMath, DefaultsFollowTheWindow) {
    EXPECT_FLOAT_EQ(nivoView.zoom, 1.2f);
    EXPECT_FLOAT_EQ(nivoView.zoomMin, 0.01f);
    EXPECT_FLOAT_EQ(nivoView.zoomMax, 10.0f);
    // The starting distance is twice the window height, 2 * 768 = 1536.
    EXPECT_FLOAT_EQ(nivoView.distance, 1536);
    EXPECT_FLOAT_EQ(nivoView.extentX, 1024);
    EXPECT_FLOAT_EQ(nivoView.extentY, 768);
    nivoInitViewExtent(0, 768);
    EXPECT_FLOAT_EQ(nivoView.distance, 1536);
}

TEST_F(ViewMath, EyeAndFarPlaneFollowDistanceAndZoom) {
    struct {
        // From zoom 1 up, the eye is at half the distance times the zoom: 105 * 3 = 315. Below 1
        // it closes in faster, 21 at zoom 0.6 instead of 63. The far plane is twice the eye's
        // distance but at least twice the view's: 630 at zoom 3, otherwise 420.
        float zoom, eye, far;
    } cases[] = {{1.2f, 126, 420}, {2, 210, 420}, {3, 315, 630}, {0.6f, 21, 420}, {1, 105, 420}};
    nivoView.distance = 210;
    for (auto &c : cases) {
        nivoView.zoom = c.zoom;
        float eye = 0, farPlane = 0;
        nivoProjectionDepths(&eye, &farPlane);
        EXPECT_NEAR(eye, c.eye, 1e-3) << c.zoom;
        EXPECT_NEAR(farPlane, c.far, 1e-3) << c.zoom;
    }
}

TEST_F(ViewMath, TheRadiusSetsExtentsAndDistance) {
    nivoSetViewRadius(100, 0);
    // The shorter side gets 105 and the longer one is scaled by the window's shape, 105 * 1024 /
    // 768 = 140. The distance is twice the shorter extent, 210. In the 600 x 800 window below the
    // two sides swap.
    EXPECT_NEAR(nivoView.extentX, 140, 1e-3);
    EXPECT_NEAR(nivoView.extentY, 105, 1e-3);
    EXPECT_NEAR(nivoView.distance, 210, 1e-3);
    nivoSetViewSize(600, 800);
    nivoSetViewRadius(100, 0);
    EXPECT_NEAR(nivoView.extentX, 105, 1e-3);
    EXPECT_NEAR(nivoView.extentY, 140, 1e-3);
}

TEST_F(ViewMath, GrowingKeepsTheEyeWhereItWas) {
    nivoSetViewRadius(100, 0);
    // With the last argument 1 the radius may only grow; with 0 it is set whatever it was, as the
    // later call with 100 relies on.
    nivoSetViewRadius(50, 1); // smaller: nothing changes
    EXPECT_NEAR(nivoView.distance, 210, 1e-3);
    float eyeBefore = 0;
    nivoProjectionDepths(&eyeBefore, nullptr);
    nivoSetViewRadius(200, 1);
    EXPECT_NEAR(nivoView.distance, 420, 1e-3);
    // The distance doubles from 210 to 420, so the zoom is halved, from 1.2 to 0.6.
    EXPECT_NEAR(nivoView.zoom, 0.6f, 1e-5);
    nivoView.zoom = 2;
    nivoSetViewRadius(100, 0);
    nivoSetViewRadius(200, 1);
    float eyeAfter = 0;
    nivoProjectionDepths(&eyeAfter, nullptr);
    EXPECT_NEAR(eyeAfter, 210, 1e-3); // zoom 1: eye as at zoom 2 before
}

TEST_F(ViewMath, ZoomStaysWithinItsLimits) {
    nivoSetZoomLimits(0.6f, 2.0f);
    EXPECT_FLOAT_EQ(nivoGetZoom(), 1.2f); // setting the limits does not clamp
    // A unit is worth 0.01 of zoom: 100 would give 2.2 and is held at 2, -100 would give 0.2 and
    // is held at 0.6, and 10 gives 1.3.
    nivoZoomView(100);
    EXPECT_FLOAT_EQ(nivoGetZoom(), 2.0f);
    nivoView.zoom = 1.2f;
    nivoZoomView(-100);
    EXPECT_FLOAT_EQ(nivoGetZoom(), 0.6f);
    nivoView.zoom = 1.2f;
    nivoZoomView(10);
    EXPECT_NEAR(nivoGetZoom(), 1.3f, 1e-6);
}

TEST_F(ViewMath, PanMovesByFiveAUnitAndResetKeepsTheRotation) {
    nivoPanView(2, 3);
    // The two axes have opposite signs: 2 * -5 = -10 across, but 3 * 5 = 15 up or down.
    EXPECT_FLOAT_EQ(nivoView.panX, -10);
    EXPECT_FLOAT_EQ(nivoView.panY, 15);
    nivoView.zoom = 3;
    nivoView.rotation[1] = 0.5f;
    nivoResetView();
    EXPECT_FLOAT_EQ(nivoView.panX, 0);
    EXPECT_FLOAT_EQ(nivoView.panY, 0);
    EXPECT_FLOAT_EQ(nivoView.zoom, 1.2f);
    EXPECT_FLOAT_EQ(nivoView.rotation[1], 0.5f);
    nivoSetViewCentre(1, 2, 3);
    EXPECT_FLOAT_EQ(nivoView.centreZ, 3);
    // The addresses are compared: the caller gets the view's own matrix and sees later turns in
    // it.
    EXPECT_EQ(nivoGetRotationMatrix(), nivoView.rotation);
}

} // namespace
