// SPDX-License-Identifier: MIT
// The stdio subset of the DOS build's own runtime. Only what the program
// calls is declared; the DOS runtime implements it over INT 21h.
#ifndef TINTWAVE_DOS_TW_STDIO_H
#define TINTWAVE_DOS_TW_STDIO_H

#include <stddef.h>

extern "C" {

struct FILE;

extern FILE* stdout;

#define EOF (-1)
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

FILE* fopen(const char* name, const char* mode);
int fclose(FILE* stream);
int fgetc(FILE* stream);
size_t fread(void* buffer, size_t size, size_t count, FILE* stream);
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream);
int fseek(FILE* stream, long offset, int whence);
long ftell(FILE* stream);
int fflush(FILE* stream);
int ferror(FILE* stream);
int remove(const char* name);
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int fscanf(FILE* stream, const char* format, ...) __attribute__((format(scanf, 2, 3)));
}

#endif
