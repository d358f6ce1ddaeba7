// Pictures made in memory for object tests: a draw definition of the given
// frame grid whose image is already in the image cache, so that objects that
// open it find it without a file.
#pragma once

struct tagDrawDef;

// A picture of columns x rows frames of 32 x 32 pixels named `name`, at fps
// frames per second, footprint 1 x 1 cells and no hot spot. It is a ground
// picture: LoadTerrainDrawDefs(nullptr) takes it out of the table again, and
// a new image cache (InitImages) forgets its image. Null (with a test failure)
// when the table is full.
tagDrawDef* AddTestPicture(const char* name, int columns, int rows, int fps = 0);
