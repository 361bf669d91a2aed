#pragma once
// Half-Life model export: the binary model is made by the Half-Life SDK's
// model compiler ("studiomdl.exe" beside the program); the export writes
// what it compiles and starts it.
//
// For a chosen path "<folder>/<name>.mdl" (".mdl" appended unless the path
// ends with it, compared ignoring case), the export:
//   1. creates the model file empty ("Could not save file" when it cannot);
//   2. checks, with the error icon, stopping at the first failure: every
//      group has a material with a texture ("Group "%s" has no material"),
//      all textures lie in one folder, compared exactly ("All textures must
//      be in same directory"), each is an 8-bit paletted ".bmp" ("Material
//      "%s" is not a 8-bit BMP or file doesn't exist"), and every animation
//      name can be a file name and a word of the script (not empty, no '/',
//      '\', "..", quote, white space or control character: "Animation "%s"
//      cannot be used as a file name");
//   3. writes "<name>_ref.smd" into the folder: the SMD reference file, with
//      the bones' rotations of the last MDL import when it had as many bones
//      as the model (HalfLifeBindData), else zero rotations;
//   4. writes "<name>.mdl.qc" into the folder: $modelname, $cd (the folder),
//      $cdtexture (the texture folder T, or the folder without groups),
//      $cliptotextures, the body group of the reference file, and one
//      $sequence per animation, whose SMD sequence (root turn applied) goes
//      to T/<animation name>.smd;
//   5. starts the compiler with the arguments [compiler, script name] in the
//      folder when it exists and may be executed; otherwise "studiomdl.exe
//      from Half-Life SDK not found in Zelk directory. ..." (OK, no icon).
// Files are Windows text (CR LF) in the C locale.

#include <string>

class CZelkDoc;

// The chosen path with ".mdl" appended unless it ends with it (any case).
std::string MdlExportPath(const std::string& chosen);

// The compiler the export starts: "studiomdl.exe" in the program's folder,
// or in the folder set by SetStudioCompilerFolder.
std::string StudioCompilerPath();
// Makes StudioCompilerPath look in folder (tests); an empty folder restores
// the program's folder.
void SetStudioCompilerFolder(const std::string& folder);

// Whether an animation name can name its sequence file and stand unquoted
// in the compile script.
bool IsUsableSequenceName(const std::string& name);

// The export to the chosen path (steps above); true when every file was
// written (whether or not the compiler was found).
bool ExportStudioModel(CZelkDoc& doc, const std::string& chosen);
