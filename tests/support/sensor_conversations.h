#pragma once

// Adds the columns args (QStringList: ht7250-sim options), requests and
// replies (QStringList, hex frames; an empty reply: none may come) and one
// row per conversation with the sensor. The same table runs against the
// request handler alone and against the simulator over its pty.
void addSensorConversations();
