// SPDX-License-Identifier: Apache-2.0
// The Windows half of the JNI headers, which a Linux JDK does not ship.
// jint is `long` (32-bit on Windows) and JNICALL is stdcall, as in the
// headers a Windows JDK compiles its own natives against.
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
