/*
 * msgfilter: the building blocks that every part of the filter's binary
 * interface shares.
 *
 * The filter is a dynamically loaded library with a plain C interface. A host
 * loads it, fetches its entry table (entry.h), allocates one instance block per
 * document (instance.h), registers numbered output routines (output.h) and
 * hands the filter its own file operations (hostfile.h).
 *
 * Calling convention: every routine of this interface, in both directions, uses
 * the platform's default C convention (cdecl on 32-bit x86: arguments on the
 * stack, the caller cleans up; on 64-bit Windows the one x64 convention, in
 * which the caller owns the arguments as well). That is what lets one
 * do-nothing routine stand in for routines whose argument lists differ. A host
 * built with another default (MSVC's /Gz or /Gr) gets the right convention
 * from the headers: every routine type and entry point carries VW_CDECL.
 *
 * Two layouts exist. Where pointers take 4 bytes (the 32-bit layout) every
 * record is laid out to the byte as the interface fixes it. Where pointers take
 * 8 bytes, pointers, routine addresses, memory handles and the two user words
 * are 8 bytes wide and the records grow accordingly; the offsets of both
 * layouts are written down beside each record and checked at compile time.
 */
#ifndef MSGFILTER_ABI_H
#define MSGFILTER_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VW_EXTERN_C extern "C"
#define VW_BEGIN_DECLS extern "C" {
#define VW_END_DECLS }
#else
#define VW_EXTERN_C
#define VW_BEGIN_DECLS
#define VW_END_DECLS
#endif

/*
 * Marks the exported entry points; everything else in the library is hidden.
 * On Windows the DLL's module-definition file (msgfilter.def) lists the
 * exports, so the declarations need no attribute: a host fetches them with
 * GetProcAddress, or calls them through an import library's thunks.
 */
#if defined(_WIN32)
#define VW_EXPORT
#else
#define VW_EXPORT __attribute__((visibility("default")))
#endif

#define VW_API VW_EXTERN_C VW_EXPORT

/* The calling convention of every routine of the interface, spelled out for
 * 32-bit Windows, where compilers can be told to default to another one. */
#if defined(_WIN32) && !defined(_WIN64)
#define VW_CDECL __cdecl
#else
#define VW_CDECL
#endif

/* 1 in the 32-bit layout (4-byte pointers), 0 in the 64-bit layout. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#define VW_LAYOUT_32 1
#else
#define VW_LAYOUT_32 0
#endif

/* Picks the value of the layout being compiled: VW_BY_LAYOUT(32-bit, 64-bit). */
#if VW_LAYOUT_32
#define VW_BY_LAYOUT(v32, v64) (v32)
#else
#define VW_BY_LAYOUT(v32, v64) (v64)
#endif

/* Alignment padding that exists only in the 64-bit layout. */
#if VW_LAYOUT_32
#define VW_PAD64(name, bytes)
#else
#define VW_PAD64(name, bytes) uint8_t name[bytes];
#endif

#ifdef __cplusplus
#define VW_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define VW_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Checks that member `m` of record `t` lies at the offset the interface fixes. */
#define VW_ASSERT_OFFSET(t, m, v32, v64) \
  VW_STATIC_ASSERT(offsetof(t, m) == VW_BY_LAYOUT(v32, v64), #t "." #m " offset")
#define VW_ASSERT_SIZE(t, v32, v64) \
  VW_STATIC_ASSERT(sizeof(t) == VW_BY_LAYOUT(v32, v64), "size of " #t)

/*
 * A routine address as the interface stores it: in the output-routine table,
 * in the entry table and in registration calls. The caller casts it to the
 * routine's real type (output.h, entry.h) before calling through it.
 */
typedef void(VW_CDECL *VwRoutine)(void);

/* A word the filter stores and passes on without interpreting it: 32 bits in
 * the 32-bit layout, pointer-sized in the 64-bit layout, so that a 64-bit host
 * can pass its own context pointer. */
typedef uintptr_t VwWord;

/* The handle through which an instance block is released. */
typedef uintptr_t VwHandle;

#endif /* MSGFILTER_ABI_H */
