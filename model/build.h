// build: the construction operations that the model-file grammar calls for
// each statement and data line. Each checks its arguments, creates or updates
// records of the Model tree and keeps the derived state consistent: boxes,
// transparency flags, a joint's inverse bind matrix, the ids of strips, links
// and collide objects. 1 (or the new id) on success, 0 on failure, some with
// a last message; the grammar decides whether a failure stops the load.
// Needs: model/model, model/bounds, model/image (pending coordinates),
// core/table, core/matrix, core/alloc.
#pragma once

#include "model/model.h"

// Process-wide counters from 1, never reset.
extern int mdlStripSerial; // strips and line strips share it
extern int mdlLinkSerial;
extern int mdlCollideSerial;

int mdlAddLayer(Model *model, const char *name, float r, float g, float b, int singleSided,
                int mirror, int mirrorAxis);
int mdlSetLayerTransparency(Model *model, const char *layerName, float transparency);
int mdlAddShader(Model *model, const char *layerName, const char *typeWord, const char *shaderName);
int mdlStorePoint(Model *model, int number, float x, float y, float z);
// An empty or null layer name stores into the model's own table.
int mdlStoreColor(Model *model, const char *layerName, int number, float r, float g, float b,
                  float a);
int mdlStoreNormal(Model *model, const char *layerName, int surface, int number, float x, float y,
                   float z);
int mdlAddStrip(Model *model, const char *layerName, int count, const int *pointNumbers, int code);
int mdlAddLineStrip(Model *model, const char *layerName, int count, const int *pointNumbers,
                    int code);
int mdlAddUvee(Model *model, const char *layerName, int slot, int number, float u, float v);
int mdlSetJoint(Model *model, const char *name, float x, float y, float z, const char *parentName,
                float a, float b, float c);
int mdlSetWeight(Model *model, const char *jointName, int number, float weight);
int mdlAddChildLink(Model *model, Model *childModel, const char *name, float x, float y, float z,
                    float sx, float sy, float sz, const float *rotation, const char *jointName,
                    float weight);
int mdlAddCollideObject(Model *model, const char *name, int shape, float x, float y, float z,
                        float sx, float sy, float sz, const float *rotation, float param1,
                        float param2, float param3, int param4);
void mdlMarkLayersUsingPoint(Model *model, int number);

// The data-line operations for a layer already found, as the grammar keeps
// its current layer instead of finding it by name on every line: each does
// what its named form does after the layer lookup. A null layer refuses the
// strip or coordinate, and means the model's own table for a colour or a
// normal (as an empty name does).
int mdlAddStripIn(Model *model, Layer *layer, int count, const int *pointNumbers, int code);
int mdlAddLineStripIn(Model *model, Layer *layer, int count, const int *pointNumbers, int code);
int mdlAddUveeIn(Model *model, Layer *layer, int slot, int number, float u, float v);
int mdlStoreColorIn(Model *model, Layer *layer, int number, float r, float g, float b, float a);
int mdlStoreNormalIn(Model *model, Layer *layer, int surface, int number, float x, float y,
                     float z);
