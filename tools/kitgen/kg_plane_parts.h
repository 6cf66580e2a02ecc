// kg_plane_parts: the builders of the Falvane's single parts and the hull
// helpers that several of them share (kg_plane holds the kit's tree).
// Needs: kg_mesh, kg_shapes.
#pragma once

#include "tools/kitgen/kg_mesh.h"
#include "tools/kitgen/kg_shapes.h"

// The fuselage's outer surface: the point at station x and angle theta
// (degrees; 0 the top, +90 the left side), its outward normal, the left
// half width at height y, and the top and bottom lines.
Vec3 kgHullPoint(float x, float theta);
Vec3 kgHullNormal(float x, float theta);
float kgHullZ(float x, float y);
float kgHullTop(float x);
float kgHullBottom(float x);
int kgHullOpening(float x, float theta, int withDoor);

void kgBuildFuselage(Mesh *m);
void kgBuildCabinGlass(Mesh *m);
void kgBuildDoor(Mesh *m);
void kgBuildWing(Mesh *m);
void kgBuildStruts(Mesh *m);
void kgBuildStabiliser(Mesh *m);
void kgBuildElevator(Mesh *m);
void kgBuildFin(Mesh *m);
void kgBuildRudder(Mesh *m);
void kgBuildEngine(Mesh *m);
void kgBuildCowling(Mesh *m);
void kgBuildPropeller(Mesh *m);
void kgBuildSpinner(Mesh *m);
void kgBuildMainGear(Mesh *m);
void kgBuildMainWheels(Mesh *m);
void kgBuildTailWheel(Mesh *m);
void kgBuildMast(Mesh *m);

// Geometry that two parts share: where the struts meet the wing, and the
// fin's top where the aerial wire ends.
Vec3 kgWingLowerPoint(float x, float z);
Vec3 kgFinTop(void);
