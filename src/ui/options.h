// The eleven options, with the values they have before any settings are loaded.
#pragma once

struct Options {
    bool missingTestOnLoad = true;
    bool sizeTestOnLoad = true;
    bool missingTestBeforeJoin = false;
    bool sizeTestBeforeJoin = false;
    bool sortByLastNumber = true;
    bool clearListAfterJoin = true;
    bool autoLoadDisabled = false;
    bool recurseSubfolders = false;
    bool rememberWindowPosition = true;
    bool useRecycleBin = true;
    bool customOutputFolder = false;
};
