// view: the camera through which the 3-D scene is seen. A perspective
// projection whose eye distance follows the scene's size and a zoom factor,
// a pan offset and a centre to turn about; the user's rotation lives in the
// OpenGL modelview matrix itself (never reset; every drawing pushes and pops
// around its own transforms) and keeps spinning, slowing down, after a drag
// ends. A row-major copy of the rotation serves the application. Also the
// fixed lighting and the clearing at the start of a frame; the window ends
// the frame.
// Needs: core/matrix, OpenGL, GLU, the window's GL context.
#pragma once

#include "core/matrix.h"

typedef struct ViewState {
    float panX, panY;                // applied by the projection
    float extentX, extentY;          // compared only by the grow mode of nivoSetViewRadius
    float distance;                  // viewing distance at zoom 2
    float zoom;                      // larger moves the eye away
    float zoomMin, zoomMax;          // limits for nivoZoomView
    int width, height;               // window size in pixels, kept current on reshape
    float centreX, centreY, centreZ; // the point the view turns about
    int scrollX, scrollY;            // current scroll offset of the button pass
    float clearR, clearG, clearB;
    float spinZ, spinX; // the last rotation step, in degrees, that the spin repeats
    int rotated;        // 1 when a step with new angles came since the last spin
    Matrix rotation;    // the accumulated rotation, row-major
} ViewState;

extern ViewState nivoView;

// The window size that layout, projection and drawing use.
void nivoSetViewSize(int width, int height);
// Pan, centre, scroll offset, clear colour, zoom and zoom limits to their
// start values (the window's init hook).
void nivoViewDefaults(void);

void nivoSetClearColor(float r, float g, float b);
void nivoClearScreen(void);
void nivoSetupLighting(void);
void nivoInitViewExtent(int width, int height);
void nivoSetViewRadius(float radius, int grow);
// The eye's distance from the centre and the far plane that nivoSetProjection
// uses for the current distance and zoom.
void nivoProjectionDepths(float *eyeOut, float *farOut);
void nivoSetProjection(void);
void nivoSetViewCentre(float x, float y, float z);
void nivoTranslateToCentre(void);
// One step of the user's rotation: angleZ about the model's own z axis,
// angleX about the eye's horizontal axis, in degrees.
void nivoRotateView(float angleZ, float angleX);
// Once a frame: repeats the last step while no new one came, slowing it by
// the damping factor until it falls below 0.01 degrees.
void nivoSpinView(float damping);
void nivoResetView(void);
void nivoPanView(float dx, float dy);
void nivoZoomView(float delta);
float nivoGetZoom(void);
void nivoSetZoomLimits(float zoomMin, float zoomMax);
float *nivoGetRotationMatrix(void);
// The current GL modelview matrix in row-major form, written to out.
float *nivoGetModelviewMatrix(float *out);
