/* The record behind a bitmap resource handle of the prototyper, as the
   converter modules build it and the graphics engine reads it. The handle
   is a 32-bit id of the engine's handle registry, never an address. On the
   64-bit host the pointers are 8 bytes wide: offsets 0 to 20 as below, then
   mapping 24, frames 32, pixel 40, pixel2 48, clut 56, compressed 64,
   name 72. The byte counts of the three data blocks follow at 80, 84 and
   88, so that a reader knows where each block ends; 96 bytes in all.
   Plain C, shared with the graphics engine. */
#ifndef KV_XBITMAPRESOURCE_H
#define KV_XBITMAPRESOURCE_H

#include <stdint.h>

#define KV_BITMAP_RECORD_MAGIC 0x626D7064u

/* Pixel formats of the record. */
enum {
  KV_BITMAP_FORMAT_RGBA8888 = 1,
  KV_BITMAP_FORMAT_RGB565 = 7,
  KV_BITMAP_FORMAT_INDEX8 = 11,
  KV_BITMAP_FORMAT_ALPHA8 = 12
};

/* The end of the mapping. */
#define KV_BITMAP_MAPPING_END 0xFFFFu

typedef struct XBitmapFrame {
  int32_t x; /* the opaque area of the frame */
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t offset1; /* data offsets in the pixel data (direct access) or the compressed data */
  int32_t offset2;
} XBitmapFrame;

typedef struct XBitmapResource {
  uint32_t magic;       /* KV_BITMAP_RECORD_MAGIC */
  int32_t format;       /* KV_BITMAP_FORMAT_... */
  int32_t frameWidth;   /* pixels */
  int32_t frameHeight;  /* pixels */
  int32_t frameDelay;   /* the resource's FrameDelay */
  int32_t storedFrames; /* entries of frames */
  uint16_t* mapping;    /* per shown frame its stored frame, then 0xFFFF; or 0xFFFF alone */
  XBitmapFrame* frames;
  uint8_t* pixel;       /* first plane, or the compressed data of all frames */
  uint8_t* pixel2;      /* second plane; the same block as pixel when compressed */
  uint8_t* clut;        /* the colour table of the format Index8, else null */
  int32_t compressed;   /* 1 compressed, 0 direct access */
  char* name;           /* the scope path, zero-terminated 8-bit characters */
  uint32_t pixelSize;   /* bytes of pixel data; each block is allocated 4 bytes larger */
  uint32_t pixel2Size;  /* bytes of the second plane, pixelSize when it is the same block */
  uint32_t clutSize;    /* bytes of the colour table, 0 without one */
} XBitmapResource;

#endif /* KV_XBITMAPRESOURCE_H */
