// matrix: the 4x4 transform of the whole system. A Matrix is 16 floats in row
// order (element 4 x row + column), points are column vectors, the translation
// lies in elements 3, 7 and 11. Translate, scale and rotate post-multiply
// (m := m x F) as glTranslatef, glScalef and glRotatef do; angles are degrees.
// OpenGL takes the transpose (nivoMatrixToGL).
// Needs: the C math library.
#pragma once

typedef float Matrix[16];

extern const Matrix nivoIdentity;

float *nivoMatrixIdentity(float *m);
void nivoMatrixCopy(const float *src, float *dst);
void nivoMatrixTranslate(float *m, float x, float y, float z);
void nivoMatrixScale(float *m, float x, float y, float z);
// Post-multiplies the rotations about x, then y, then z, skipping angles that
// are 0 or not a number.
void nivoMatrixRotate(float *m, float ax, float ay, float az);
// Rows 0 to 2 take the 3x3 rotation r (row order) with a zero translation;
// row 3 is left as it was.
void nivoMatrixFrom3x3(float *m, const float *r);
// out := b x a: a is applied to a point first. out may be a or b.
void nivoMatrixMultiply(const float *a, const float *b, float *out);
// out := m (p, 1) divided by the plain sum of row 3. out must not be p.
void nivoMatrixTransformPoint(const float *m, const float *p, float *out);
// m := identity, then the rotation of each text in order: an axis letter
// x, y or z followed by an angle, or a bare angle for the axis of its
// position (x, y, z). A null or empty text adds nothing. 0 when a text holds
// a character other than "-", "." and digits after its first.
int nivoMatrixRotateParse(float *m, const char *s0, const char *s1, const char *s2);
// The transpose of m in one shared array that the next call overwrites.
float *nivoMatrixToGL(const float *m);
void nivoMatrixTranspose(const float *src, float *dst);
// out := inverse of m by Gauss-Jordan elimination, or the identity when m is
// singular. out may be m.
void nivoMatrixInvert(const float *m, float *out);
