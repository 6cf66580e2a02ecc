/*
 * The functions here share the global nivoView. Those for size, centre, pan and zoom only store
 * numbers, which reach OpenGL when nivoSetProjection and nivoTranslateToCentre next run. Rotation
 * works at once instead: nivoRotateView turns the GL modelview and the stored copy together, so
 * the two agree only while other drawing restores the modelview.
 */
#include "toolkit/view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <math.h>

ViewState nivoView;

void nivoSetViewSize(int width, int height) {
    nivoView.width = width;
    nivoView.height = height;
}

// Leaves rotation, spin and viewing distance alone, and only records the clear colour; the caller
// passes it to GL.
void nivoViewDefaults(void) {
    nivoView.panX = nivoView.panY = 0;
    nivoView.centreX = nivoView.centreY = nivoView.centreZ = 0;
    nivoView.scrollX = nivoView.scrollY = 0;
    nivoView.clearR = nivoView.clearG = nivoView.clearB = 0;
    nivoView.zoom = 1.2f;
    nivoView.zoomMin = 0.01f;
    nivoView.zoomMax = 10.0f;
}

void nivoSetClearColor(float r, float g, float b) {
    nivoView.clearR = r;
    nivoView.clearG = g;
    nivoView.clearB = b;
    glClearColor(r, g, b, 0);
}

void nivoClearScreen(void) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
}

void nivoSetupLighting(void) {
    static const GLfloat ambient[] = {0.25f, 0.25f, 0.25f, 1};
    static const GLfloat diffuse[] = {1, 1, 1, 1};
    static const GLfloat specular[] = {0, 0, 0, 1};
    static const GLfloat light0Ambient[] = {0.1f, 0.1f, 0.1f, 1};
    static const GLfloat light1Position[] = {0, 0, 1, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
    glEnable(GL_LIGHTING);
    // Back faces are lit with their normals reversed.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light0Ambient);
    // Given while the modelview is the identity: a direction along the eye's z.
    glLightfv(GL_LIGHT1, GL_POSITION, light1Position);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    // At equal depth the later surface wins, so a detail can be redrawn on the same plane.
    glDepthFunc(GL_LEQUAL);
}

void nivoInitViewExtent(int width, int height) {
    if (width < 1 || height < 1) return;
    int smaller = width < height ? width : height;
    nivoView.distance = 2.0f * (float)smaller;
    nivoView.extentX = (float)width;
    nivoView.extentY = (float)height;
}

// Fits a sphere with a 5 percent margin: radius 100 in an 800 x 600 window gives r 105, extents
// 140 x 105 and distance 210.
void nivoSetViewRadius(float radius, int grow) {
    float r = 1.05f * radius;
    float w = (float)nivoView.width, h = (float)nivoView.height;
    float extentX, extentY;
    if (nivoView.width > nivoView.height) {
        extentX = r * w / h;
        extentY = r;
    } else {
        extentX = r;
        extentY = r * h / w;
    }
    float distance = 2.0f * r;
    if (grow) {
        if (extentX <= nivoView.extentX && extentY <= nivoView.extentY &&
            distance <= nivoView.distance)
            return;
        // Distance times zoom stays constant, so the eye does not jump while both the old and new
        // zoom are at least 1.
        nivoView.zoom *= nivoView.distance / distance;
    }
    nivoView.extentX = extentX;
    nivoView.extentY = extentY;
    nivoView.distance = distance;
}

// With distance 200, zoom 1.2 puts the eye at 120 and the far plane at 400; zoom 3 gives 300 and
// 600.
void nivoProjectionDepths(float *eyeOut, float *farOut) {
    float distance = nivoView.distance, zoom = nivoView.zoom;
    float d = 0.5f * distance * zoom;
    // Below zoom 1 the eye closes in twice as fast: distance 200 at zoom 0.8 gives 80 - 20 = 60.
    // It reaches the centre at 0.5 and passes it below that.
    if (zoom < 1) d -= (1 - zoom) * 0.5f * distance;
    if (eyeOut) *eyeOut = d;
    if (farOut) *farOut = d > distance ? 2 * d : 2 * distance;
}

void nivoSetProjection(void) {
    float eye, farPlane;
    nivoProjectionDepths(&eye, &farPlane);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double aspect = nivoView.height > 0 ? (double)nivoView.width / nivoView.height : 1.0;
    gluPerspective(30, aspect, 1, farPlane);
    // The eye offset belongs to the projection, so the modelview carries only
    // the rotation and what the caller adds.
    glTranslatef(-nivoView.panX, -nivoView.panY, -eye);
    glMatrixMode(GL_MODELVIEW);
}

void nivoSetViewCentre(float x, float y, float z) {
    nivoView.centreX = x;
    nivoView.centreY = y;
    nivoView.centreZ = z;
}

void nivoTranslateToCentre(void) {
    glTranslatef(-nivoView.centreX, -nivoView.centreY, -nivoView.centreZ);
}

void nivoRotateView(float angleZ, float angleX) {
    glMatrixMode(GL_MODELVIEW);
    if (angleZ != 0) {
        // glRotatef multiplies on the right, hence the turn about the model's own axis.
        glRotatef(angleZ, 0, 0, 1);
        nivoMatrixRotate(nivoView.rotation, 0, 0, angleZ);
    }
    if (angleX != 0) {
        // A tilt about the eye's horizontal axis: pre-multiplied.
        Matrix current;
        nivoMatrixIdentity(current);
        glGetFloatv(GL_MODELVIEW_MATRIX, current);
        glLoadIdentity();
        glRotatef(angleX, 1, 0, 0);
        glMultMatrixf(current);
        Matrix tilt;
        nivoMatrixIdentity(tilt);
        nivoMatrixRotate(tilt, angleX, 0, 0);
        nivoMatrixMultiply(nivoView.rotation, tilt, nivoView.rotation);
    }
    // nivoSpinView passes the stored angles back in, so the equality test below keeps its repeats
    // from counting as a new step.
    nivoView.rotated = 0;
    if (angleZ == nivoView.spinZ && angleX == nivoView.spinX) return;
    nivoView.spinZ = angleZ;
    nivoView.spinX = angleX;
    nivoView.rotated = 1;
}

void nivoSpinView(float damping) {
    if (nivoView.rotated) {
        nivoView.rotated = 0;
        return;
    }
    if (nivoView.spinZ == 0 && nivoView.spinX == 0) return;
    nivoRotateView(nivoView.spinZ, nivoView.spinX);
    nivoView.spinZ *= damping;
    nivoView.spinX *= damping;
    // Each axis stops separately; without the cutoff, damping would leave ever smaller turns
    // running.
    if (fabsf(nivoView.spinZ) < 0.01f) nivoView.spinZ = 0;
    if (fabsf(nivoView.spinX) < 0.01f) nivoView.spinX = 0;
}

void nivoResetView(void) {
    nivoView.panX = nivoView.panY = 0;
    nivoView.zoom = 1.2f;
}

// The projection subtracts the pan, so dx 2 moves the scene 10 units right and dy 2 moves it 10
// down.
void nivoPanView(float dx, float dy) {
    nivoView.panX -= 5 * dx;
    nivoView.panY += 5 * dy;
}

void nivoZoomView(float delta) {
    float zoom = nivoView.zoom + 0.01f * delta;
    if (zoom < nivoView.zoomMin) zoom = nivoView.zoomMin;
    if (zoom > nivoView.zoomMax) zoom = nivoView.zoomMax;
    nivoView.zoom = zoom;
}

float nivoGetZoom(void) {
    return nivoView.zoom;
}

// The current zoom is not clamped until the next nivoZoomView.
void nivoSetZoomLimits(float zoomMin, float zoomMax) {
    nivoView.zoomMin = zoomMin;
    nivoView.zoomMax = zoomMax;
}

// Points at the live copy; writing through it does not turn the GL modelview.
float *nivoGetRotationMatrix(void) {
    return nivoView.rotation;
}

float *nivoGetModelviewMatrix(float *out) {
    Matrix gl;
    nivoMatrixIdentity(gl);
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    nivoMatrixTranspose(gl, out);
    return out;
}
