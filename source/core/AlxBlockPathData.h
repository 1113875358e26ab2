#pragma once

/*  Marks a global that every block reads. Such globals go into the plug-in's small section of
    initialised data, whose page every block reads anyway (it follows the table of the functions
    the plug-in imports, read by every call into a system library), instead of anywhere in the
    half-megabyte zero-initialised section, where each could cost a block that meets cold caches a
    page of its own. (A zero-initialised one then takes its few bytes in the file.)

        ALX_BLOCK_PATH_DATA std::atomic<int> counter { 0 };
*/
#define ALX_BLOCK_PATH_DATA __attribute__ ((section (".data.alx_block_path")))
