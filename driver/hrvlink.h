/* libhrvlink: a simulated one-lead ECG sensor behind the sensor driver's five C entry points.
   The program loads it from its folder exactly as it would load the vendor's driver; see
   README.md beside this file for the HRVLINK_* settings. */
#ifndef HRVLINK_H
#define HRVLINK_H

#include <stdint.h>

#if defined(_WIN32)
#define HRVLINK_API __declspec(dllexport)
#define HRVLINK_CALL __cdecl
#else
#define HRVLINK_API __attribute__((visibility("default")))
#define HRVLINK_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One sample. The record belongs to the driver and stays valid until the next call for the
   same device; the caller copies what it needs. */
typedef struct TDeviceSample {
  float SampleValue;      /* offset 0: signal in device units, 2 units per µV */
  uint8_t Reserved[124];  /* offsets 4..127: always zero */
  uint32_t SampleCounter; /* offset 128: running sample number, +1 per sample, 512 samples/s */
} TDeviceSample;

/* Opens a device (Port is 0); the device handle, or -1 on failure. Settings are read from the
   environment here. */
HRVLINK_API int32_t HRVLINK_CALL Open(int32_t Port);
/* Starts (or resumes) acquisition; Mode is 3. Non-zero on success. */
HRVLINK_API uint8_t HRVLINK_CALL Start(int32_t Device, int32_t Mode);
/* Pauses acquisition: no samples until the next Start. 1 on success, 0 for an unknown handle. */
HRVLINK_API int32_t HRVLINK_CALL Stop(int32_t Device);
/* Releases the device and its handle. 1 on success, 0 for an unknown handle. */
HRVLINK_API int32_t HRVLINK_CALL Close(int32_t Device);
/* The next sample when one is due, otherwise null (also for an unknown or stopped device). */
HRVLINK_API const TDeviceSample* HRVLINK_CALL Read(int32_t Device);

#ifdef __cplusplus
}
#endif

#endif
