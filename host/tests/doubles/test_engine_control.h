/* Controls of the test engine: what it answers, and the calls it saw, in order. */
#ifndef TALLOWIN_TEST_ENGINE_CONTROL_H
#define TALLOWIN_TEST_ENGINE_CONTROL_H

#include "tallowin/engine_api.h"

#if defined(TALLOWIN_ENGINE_BUILD)
#define TEST_ENGINE_CONTROL_API __declspec(dllexport)
#else
#define TEST_ENGINE_CONTROL_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Back to the defaults: 96 DPI, nothing fails, no message handled, empty call log. */
TEST_ENGINE_CONTROL_API void TestEngineReset(void);
TEST_ENGINE_CONTROL_API void TestEngineSetDpi(unsigned dpi);
TEST_ENGINE_CONTROL_API void TestEngineFailCreateEngine(bool fail);
TEST_ENGINE_CONTROL_API void TestEngineFailCreateViewController(bool fail);
/* HandleTopLevelMessage reports this message handled, with this result. */
TEST_ENGINE_CONTROL_API void TestEngineHandleMessage(UINT message, LRESULT result);
/* Runs the pending next-frame callback, as after a drawn frame. False when none was pending. */
TEST_ENGINE_CONTROL_API bool TestEngineDrawFrame(void);
/* Appends a line to the call log. */
TEST_ENGINE_CONTROL_API void TestEngineRecord(const char* call);
TEST_ENGINE_CONTROL_API const char* TestEngineRegistrarName(RegistrarHandle registrar);
/* Copies the call log, one call a line, NUL-terminated; returns the log's length. */
TEST_ENGINE_CONTROL_API size_t TestEngineCallLog(char* buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif
