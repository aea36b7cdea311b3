#pragma once
// Start-up of the installer engine: makes the class record of every script
// and instruction class, so each can be found by its exact name. Main thread,
// after the foundation library has started; more calls change nothing.

void InitializeInstallerEngine();
