// The join: started and stopped from the UI thread, run on its worker thread.
#pragma once

// The Join/Stop command: starts a join, or asks the running one to stop.
void toggleJoin();
