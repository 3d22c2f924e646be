/*
 * Defines the one program-wide GlobalState instance that every part shares.
 */
#include "app/mdlglobal.h"

GlobalState mdlGlobal;
