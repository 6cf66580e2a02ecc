/*
 * Holds the kit's tree as one flat table and answers questions about it by text key. Each record
 * names its parent by key, so both lookups walk the whole table comparing strings. A record with a
 * null builder is a group, and one with a builder is a single part; the mast is a part that hangs
 * straight from the root.
 */
#include "tools/kitgen/kg_plane.h"

#include "tools/kitgen/kg_plane_parts.h"

#include <string.h>

// In file order: every record is followed by all of its descendants.
const KitEntry kgKit[] = {
    {"falvane", "Falvane Cabin Monoplane", "Falvane", NULL, NULL},
    {"airframe", "Fuselage and Cabin", "Fuselage", "falvane", NULL},
    {"fuselage_shell", "Fuselage Shell", "Shell", "airframe", kgBuildFuselage},
    {"cabin_glass", "Cabin Windows", "Windows", "airframe", kgBuildCabinGlass},
    {"cabin_door", "Cabin Door", "Door", "airframe", kgBuildDoor},
    {"wing", "High Wing Set", "Wing", "falvane", NULL},
    {"wing_panels", "Wing Panels", "Panels", "wing", kgBuildWing},
    {"wing_struts", "Wing Struts", "Struts", "wing", kgBuildStruts},
    {"tail", "Tail Group", "Tail", "falvane", NULL},
    {"stabiliser", "Tail Plane", "Tail plane", "tail", kgBuildStabiliser},
    {"elevator", "Elevator Flap", "Elevator", "tail", kgBuildElevator},
    {"fin", "Tail Fin", "Fin", "tail", kgBuildFin},
    {"rudder", "Rudder Flap", "Rudder", "tail", kgBuildRudder},
    {"engine", "Engine and Propeller", "Power unit", "falvane", NULL},
    {"engine_block", "Flat Four Engine", "Engine", "engine", kgBuildEngine},
    {"cowling", "Engine Cowling", "Cowling", "engine", kgBuildCowling},
    {"propeller", "Wooden Propeller", "Propeller", "engine", kgBuildPropeller},
    {"spinner", "Propeller Spinner", "Spinner", "engine", kgBuildSpinner},
    {"gear", "Landing Gear", "Gear", "falvane", NULL},
    {"main_gear", "Main Gear Legs", "Legs", "gear", kgBuildMainGear},
    {"main_wheels", "Main Wheels", "Wheels", "gear", kgBuildMainWheels},
    {"tail_wheel", "Tail Wheel", "Tail wheel", "gear", kgBuildTailWheel},
    {"radio_mast", "Radio Antenna Mast", "Aerial", "falvane", kgBuildMast},
};
const int kgKitSize = (int)(sizeof kgKit / sizeof kgKit[0]);

// Gives -1 for an unknown key, so test the result before indexing kgKit with it. Case counts, and
// the first of two equal keys would win.
int kgKitFind(const char *key) {
    for (int i = 0; i < kgKitSize; i++)
        if (strcmp(kgKit[i].key, key) == 0) return i;
    return -1;
}

// Counts direct children only: falvane gives 6 (five groups and the mast), not all 22 records
// below it. The index is used unchecked.
int kgKitChildCount(int index) {
    int n = 0;
    // The root's parent is null, which strcmp cannot take.
    for (int i = 0; i < kgKitSize; i++)
        if (kgKit[i].parent && strcmp(kgKit[i].parent, kgKit[index].key) == 0) n++;
    return n;
}
