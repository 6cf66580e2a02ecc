// kg_kitfiles: the kit's own text files: the placed and the loose ("l_")
// model of every record (a single part's from its mesh, an assembly's as
// links to its parts' models, so that a finished assembly is one model), the
// axis gizmo, and the three data files: the tree of records
// ("database.tcl"), the settings line ("custom.tcl") and the scripted
// actions ("actions.tcl").
// Needs: kg_icons (the built models), kg_plane, kg_actions, kg_io.
#pragma once

#include "tools/kitgen/kg_icons.h"

void kgWriteModels(const KitModels *k);
void kgWriteDatabase(const KitModels *k);
void kgWriteCustom(void);
void kgWriteActions(void);
