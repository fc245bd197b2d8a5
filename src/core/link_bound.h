#pragma once

/* The longest link in bytes that any road into the client carries: the
 * desktop entry's command (a C program without a C library, which includes
 * this file too), the pipe to the application and the session bus. */
enum { linkByteBound = 8192 };
