#pragma once

// Makes the uninstaller engine's class records (after the foundation's start-up).
void InitializeUninstallerEngine();
