// kg_audio: the four sound effects in the "audio" folder, synthesised as
// 16-bit mono PCM at 22,050 samples a second, each under a second and each
// of its own character: "select.wav" a bright two-tone blip, "moved.wav" a
// soft short tick, "inplace.wav" a wooden snap, "done.wav" a rising chime.
// Needs: kg_io, kg_noise.
#pragma once

#define KG_SAMPLE_RATE 22050

void kgMakeSounds(void);
