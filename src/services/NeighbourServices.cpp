/*
 * Defines the one shared service table; every pointer starts null until start-up sets it.
 */
#include "services/NeighbourServices.h"

TNeighbourServices Neighbours;
