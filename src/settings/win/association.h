// The .001 file association under HKEY_CLASSES_ROOT.
#pragma once

void toggleAssociation();
void checkAssociation();
