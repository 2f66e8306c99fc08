/* The context of the Index8 build: the project's global colour table. Made
   empty when the module loads; the build and the prototyper fill it. Every
   module of an environment finds it among the module contexts under the
   name "ResourcesBitmap". Plain C, shared with the graphics engine. */
#ifndef KV_XGLOBALCLUT_H
#define KV_XGLOBALCLUT_H

#include <stdint.h>

#ifdef __cplusplus
class VPalette;
#else
typedef struct VPalette VPalette; /* the converter's own; opaque to C readers */
#endif

typedef struct XGlobalClut {
  uint32_t* colors;    /* 256 words, red in bits 0 to 7, zero after the last colour */
  uint8_t* indexTable; /* 16384 bytes, colour mapping format 0 */
  int32_t count;       /* 2 to 256 once loaded */
  VPalette* palette;
} XGlobalClut;

#endif /* KV_XGLOBALCLUT_H */
