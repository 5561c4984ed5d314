// The .001 file association, kept in the user's own classes.
#pragma once

void toggleAssociation();
void checkAssociation();
