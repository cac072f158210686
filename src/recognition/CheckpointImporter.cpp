/*
 * Gives the abstract checkpoint importer its defaulted virtual destructor out of line.
 */
#include "recognition/CheckpointImporter.h"

CheckpointImporter::~CheckpointImporter() = default;
