/*
 * Defines the global Reports service pointer, null until an implementation is assigned.
 */
#include "services/ReportServices.h"

ReportServices* Reports = nullptr;
