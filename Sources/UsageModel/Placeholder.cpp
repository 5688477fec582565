// Placeholder until the model records land; delete once any other source exists here.
