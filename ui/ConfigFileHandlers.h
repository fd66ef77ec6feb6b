#pragma once
// What the File menu's Open and Save commands share.

class CFileDialog;

// Shows the Open or Save dialog; true when a file name was chosen. A dialog
// that could not be shown at all is not a cancel: the user is told, with the
// platform's error code.
bool ChooseConfigFile(CFileDialog& dialog);
