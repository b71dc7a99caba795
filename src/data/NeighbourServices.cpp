/*
 * Defines the program's one global TNeighbourServices object, Neighbours.
 */
#include "data/NeighbourServices.h"

TNeighbourServices Neighbours;
