#pragma once
// The numbers of the Model Statistics dialog, computed once from a document:
// vertex and triangle counts in total and selected, the numbers of groups,
// smoothing groups and materials, and the sizes of the model's and the
// selection's bounding boxes.

#include "model/Vector3.h"

class CZelkDoc;

class CModelStatistics {
public:
    explicit CModelStatistics(const CZelkDoc& doc);

    int totalVertices = 0;       // every vertex, visible or not
    int selectedVertices = 0;    // entries of the selected-vertex list
    int totalTriangles = 0;      // triangles of all groups, hidden ones included
    int selectedTriangles = 0;   // selected triangles of visible groups
    int groups = 0;
    int smoothingGroups = 0;
    int materials = 0;           // the default material is not counted
    CVector3 totalSize;          // per axis maximum minus minimum over all vertices
    CVector3 selectionSize;      // the same over the selected vertices; zero without any
};
